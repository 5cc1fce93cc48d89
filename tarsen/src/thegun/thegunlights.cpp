// The gun's lights beside the scene's own: the sentinel's lights and glowing
// mesh lights, read from the sentinel part's scene, and the cloud of point
// lights, both drawn straight into the light accumulation after the lights.
#include "thegun.h"

#include "datapaths.h"
#include "lightwavesceneloader.h"

#include "core/logger.h"

namespace
{
// The sentinel's record in the sentinel part's scene.
const int SENTINEL_SCENE_ITEM = 1;
}

void TheGun::setupMeshLights(Reference<Node>& parent)
{
    LightwaveSceneLoader loader(140.0f);
    std::string path = getScenePath("thesentinel.lwz");
    if (!loader.open(path))
    {
        Logger::getInstance()->logf("TheGun::setupMeshLights() unable to open %s: no mesh lights", path.c_str());
        return;
    }
    if (int(loader.getNodes().size()) <= SENTINEL_SCENE_ITEM)
    {
        Logger::getInstance()->logf("TheGun::setupMeshLights() %s has no sentinel: no mesh lights", path.c_str());
        return;
    }
    m_sentinelLights.setMeshLightParameters(m_normalOffset, m_params);
    m_sentinelLights.setupMeshLights(parent, loader, loader.getNodes()[SENTINEL_SCENE_ITEM],
                                     SentinelLights::MLM_ROTATORS);
}

bool TheGun::setupParticleLights()
{
    return m_sentinelLights.setupParticleLights(PARTICLE_LIGHT_COUNT, SentinelLights::PL_BOX);
}

void TheGun::onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    m_sentinelLights.drawForward(device, viewMatrix, time, Vector2<float>(m_invWidth, m_invHeight), m_projCoeffs);
}
