// The part's particles, placed once; their shaders move them with the beat:
// the dust in a wide bowl over the plaza, and the blaster sparks strung along
// both blaster paths.
#include "preparetofight/preparetofight.h"

#include "particlesystem.h"

#include "core/logger.h"

bool PrepareToFight::setupDustParticles()
{
    m_dust = createDustBowl(DUST_COUNT);
    if (!m_dust)
        return false;
    return m_dustSprites.create("sentinel/particle", m_dust, "PrepareToFight::createScene()");
}

bool PrepareToFight::setupBlasters()
{
    int total = layOutPathParticles(m_particleBlasters);
    // Without a path (none in the scene, or none long enough) there is nothing
    // to fire: the part plays on without blaster particles.
    if (total <= 0)
    {
        Logger::getInstance()->log("PrepareToFight::setupBlasters() has no blaster path; no blaster particles");
        m_blasterParticles = nullptr;
        return true;
    }
    m_blasterParticles = createPathParticles(m_particleBlasters, total);
    if (!m_blasterParticles)
        return false;
    return m_blasterSprites.create("ptf/particle", m_blasterParticles, "PrepareToFight::createScene()");
}
