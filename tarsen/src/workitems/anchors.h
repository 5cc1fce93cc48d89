#pragma once

#include "core/reference.h"
#include "math/envelope.h"
#include "scenegraph/node.h"

// The nine motion channels of a swept path, in the order of the scene
// loader's channels: position x, y, z; heading, pitch, bank; scale x, y, z.
// Channels 0 to 2 hold one key per particle of a chain and are rewritten by
// the spring work items every frame; the others are the part's, for the path
// functor, which shares the same curves.
const int ANCHOR_CHANNEL_COUNT = 9;
// Most nodes that pin one tentacle.
const int TENTACLE_MAX_NODES = 9;

// A chain of spring particles whose first particle is pinned to a scene node.
// The chain's particles are particle, particle + 1, ..., one per key of channel 0.
struct SpringAnchor
{
    SpringAnchor();

    Reference<Node> node;
    Reference<Envelope> envelopes[ANCHOR_CHANNEL_COUNT];
    int particle;
};

// A chain of spring particles pinned at up to nine nodes, from startTime on:
// node j pins particle nodeParticles[j]. The chain has (nodeCount - 1) *
// particleStep + 1 particles from firstParticle on, one per key of channel 0.
struct TentacleAnchor
{
    TentacleAnchor();

    Reference<Node> nodes[TENTACLE_MAX_NODES];
    int nodeParticles[TENTACLE_MAX_NODES];
    int nodeCount;
    Reference<Envelope> envelopes[ANCHOR_CHANNEL_COUNT];
    int firstParticle;
    int particleStep;
    float startTime;
    float endTime;
};
