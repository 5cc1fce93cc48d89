#pragma once

#include "core/reference.h"

#include <vector>

class Envelope;
class ParticleSystem;

// Particles streaming along one path: the blasters the fighters fire and the
// streams along the pipes in the sky. Every particle sits, a little off the
// path by a noise of noiseRadius, at its own time on [start, stop); its
// shader moves it along from value1 = that time + launchOffset, with its tail
// from value2 = tailValue.
struct PathParticleStream
{
    PathParticleStream();
    PathParticleStream(const PathParticleStream& other);
    PathParticleStream& operator=(const PathParticleStream& other);
    ~PathParticleStream();

    Reference<Envelope> pathEnvelopes[3]; // x, y, z of the path, in beats
    float start;
    float stop;
    float launchOffset;
    float tailValue;
    float noiseRadius;
    int firstParticle;
    int particleCount;
};

// Gives each stream its first particle, one stream after the other, and
// returns the number of particles of all of them.
int layOutPathParticles(std::vector<PathParticleStream>& streams);
// The particles of laid-out streams, total of them, in the vertex buffer;
// null when the system cannot hold them.
Reference<ParticleSystem> createPathParticles(const std::vector<PathParticleStream>& streams, int total);

// The dust over the plateau: count particles (two runs of half, the second
// brighter) on a wide bowl 100 units up, fading out towards its rim; null
// when the system cannot hold them.
Reference<ParticleSystem> createDustBowl(int count);
