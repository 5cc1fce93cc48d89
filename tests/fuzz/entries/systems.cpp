// "SSYS" spring systems (read, then stepped as the parts step them) and
// "PSYS" particle records.
#include "../fuzzentries.h"

#include "particlesystem.h"
#include "springsystem.h"

#include <sstream>

// After a successful read, the system is stepped four times at SpringSystem::MAX_TIME_STEP and
// then reset, so values the read let through reach the update code as well.
bool fuzzSpringSystem(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    Reference<SpringSystem> system(new SpringSystem());
    if (!system->readFromStream(stream))
        return false;
    for (int step = 0; step < 4; ++step)
        system->update(SpringSystem::MAX_TIME_STEP);
    system->reset();
    return true;
}

bool fuzzParticleSystem(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ParticleSystem::Particle> particles;
    // Accepted only when the record was read and held at least one particle.
    return ParticleSystem::readRecord(stream, particles) && !particles.empty();
}
