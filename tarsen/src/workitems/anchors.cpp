/*
 * Anchor constructors start every index, count, time and node particle at zero.
 */
#include "workitems/anchors.h"

SpringAnchor::SpringAnchor() : particle(0) {}

TentacleAnchor::TentacleAnchor() : nodeCount(0), firstParticle(0), particleStep(0), startTime(0.0f), endTime(0.0f)
{
    for (int& particle : nodeParticles)
        particle = 0;
}
