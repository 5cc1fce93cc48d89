/*
 * Runs once per loaded scene node and decides, for lights only, whether each casts shadows. Lights
 * that are neither spot nor projective, or whose record has a shadow type of 0 or less, are
 * switched off. Each remaining light takes the next number, and once the count passes
 * MAX_SHADOW_CASTERS later lights are switched off too. A numbered light is kept only when both
 * its framebuffer and texture are registered; it is then appended to both output vectors together,
 * which keeps them index-aligned.
 */
#include "shadows/shadowcasterop.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/framebufferregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/light.h"
#include "scenegraph/nodetype.h"

#include <cstdio>

namespace
{
const int LIGHTWAVE_SPOT_LIGHT = 2;
const int LIGHTWAVE_PROJECTIVE_LIGHT = 5;
}

ShadowCasterOp::ShadowCasterOp(std::vector<Reference<Node>>* lights,
                               std::vector<Reference<Framebuffer>>* framebuffers)
    : m_lights(lights), m_framebuffers(framebuffers), m_count(0), m_complete(true)
{
}

ShadowCasterOp::~ShadowCasterOp() {}

void ShadowCasterOp::operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record)
{
    if (record.kind != LightwaveSceneLoader::NK_LIGHT || node == nullptr)
        return;
    QV_ASSERT(isLightType(node->getType()));
    if (!isLightType(node->getType()))
        return;
    Light* light = static_cast<Light*>(node.get());

    if (record.lightType != LIGHTWAVE_SPOT_LIGHT && record.lightType != LIGHTWAVE_PROJECTIVE_LIGHT)
    {
        light->setCastShadows(false);
        return;
    }
    light->setCastShadows(record.shadowType > 0);
    if (!light->getCastShadows())
        return;
    // The number is taken before the registry check, so a light whose map is missing still uses up
    // its number.
    ++m_count;
    if (m_count > MAX_SHADOW_CASTERS)
    {
        light->setCastShadows(false);
        return;
    }

    char name[32];
    // Only counts 1 to 4 reach here, giving the names spotlight_sm_01 to spotlight_sm_04.
    std::snprintf(name, sizeof(name), "spotlight_sm_0%d", m_count);
    Reference<Framebuffer>& framebuffer = FramebufferRegistry::get(name);
    Reference<Texture>& shadowMap = TextureRegistry::get(name);
    if (framebuffer == nullptr || shadowMap == nullptr)
    {
        Logger::getInstance()->logf("ShadowCasterOp: light %s has no shadow map: %s %s is not registered",
                                    record.name.c_str(), framebuffer == nullptr ? "framebuffer" : "texture", name);
        light->setCastShadows(false);
        m_complete = false;
        return;
    }
    m_lights->push_back(node);
    m_framebuffers->push_back(framebuffer);
    light->getShadowMap() = shadowMap;
}
