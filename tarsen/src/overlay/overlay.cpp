/*
 * Draws a list of timed full-screen images additively over the frame. initiate takes the shared
 * quad, the "misc/overlay" program and one sampler set per image, in image order. Each frame,
 * onUpdate picks the first image whose window has not ended and computes its fade, and onDraw
 * draws that image as a four-vertex strip with the fade uniform. terminate drops every resource
 * and lets the shared quad go once no overlay holds it.
 */
#include "overlay/overlay.h"

#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "sharedquad.h"

#include <utility>

namespace
{
// The unit square as a triangle strip, shared by every overlay and let go
// with the last one, while the context is still there.
SharedQuad s_overlayQuad;

const char* PROGRAM_NAME = "misc/overlay";
}

OverlayImage::OverlayImage(const std::string& name_, float start_, float stop_, float fadeIn_, float fadeOut_)
    : name(name_), start(start_), stop(stop_), fadeIn(fadeIn_), fadeOut(fadeOut_)
{
}

float getOverlayFade(const OverlayImage& image, float time)
{
    // u is the time's place in the window: start 8, stop 16 and time 10 give u = 0.25. With fadeIn
    // 0.5 and fadeOut 0.75, the fade is smoothstep(0, 0.5, 0.25) − 0 = 0.5.
    float u = (time - image.start) * (1.0f / (image.stop - image.start));
    return smoothstep(0.0f, image.fadeIn, u) - smoothstep(image.fadeOut, 1.0f, u);
}

Overlay::Overlay(std::vector<OverlayImage> images) : m_images(std::move(images)), m_fade(0.0f)
{
    // These are defaults until initiate sets the real states.
    setDefaultBlendState(m_blend);
    setDefaultDepthStencilState(m_depthStencil);
    setDefaultRasterizerState(m_rasterizer);
}

Overlay::~Overlay()
{
    terminate();
}

bool Overlay::initiate()
{
    Logger* logger = Logger::getInstance();
    m_quad = s_overlayQuad.acquire();
    if (m_quad == nullptr)
    {
        logger->logf("Overlay: unable to create the full-screen quad");
        return false;
    }

    setDefaultBlendState(m_blend);
    m_blend.enabled = true;
    // ONE plus ONE adds the image to what is already in the frame.
    m_blend.srcRGB = BO_ONE;
    m_blend.dstRGB = BO_ONE;
    m_blend.drawBufferMask = 1;
    setDefaultDepthStencilState(m_depthStencil);
    m_depthStencil.depthTest = false;
    m_depthStencil.depthWrite = false;
    setDefaultRasterizerState(m_rasterizer);

    m_program = ProgramRegistry::get(PROGRAM_NAME);
    if (m_program == nullptr)
    {
        logger->logf("Overlay: program %s is not registered", PROGRAM_NAME);
        terminate();
        return false;
    }

    SamplerSetBuilder builder;
    builder.setProgram(m_program);
    m_samplerSets.clear();
    // Any unregistered texture fails the whole initiate. Otherwise entry i of m_samplerSets
    // belongs to m_images[i].
    for (const OverlayImage& image : m_images)
    {
        if (TextureRegistry::get(image.name) == nullptr)
        {
            logger->logf("Overlay: texture %s is not registered", image.name.c_str());
            terminate();
            return false;
        }
        builder.createSamplerSet();
        builder.mapSampler("overlay", image.name);
        m_samplerSets.push_back(builder.getSamplerSet());
    }

    VertexArrayObjectBuilder arrays;
    arrays.setProgram(m_program);
    m_vertexArray = arrays.buildVertexArrayObject(m_quad);
    return true;
}

void Overlay::terminate()
{
    m_program = nullptr;
    m_current = nullptr;
    m_vertexArray = nullptr;
    m_samplerSets.clear();
    // This overlay's reference is dropped before releaseUnused, so that reference alone does not
    // keep the shared quad.
    m_quad = nullptr;
    s_overlayQuad.releaseUnused();
}

void Overlay::onUpdate(float time, float /*delta*/)
{
    m_current = nullptr;
    m_fade = 0.0f;
    // The first image not over yet; before its start its fade is 0.
    for (size_t i = 0; i < m_images.size() && i < m_samplerSets.size(); ++i)
    {
        // The images are taken in list order: with windows [0, 8) and [8, 16), time 8 picks the
        // second image.
        if (m_images[i].stop > time)
        {
            m_fade = getOverlayFade(m_images[i], time);
            m_current = m_samplerSets[i];
            return;
        }
    }
}

void Overlay::onDraw(Reference<Device>& device, float /*time*/, float /*delta*/)
{
    if (m_current == nullptr || m_vertexArray == nullptr)
        return;
    device->setBlendState(m_blend);
    device->setDepthStencilState(m_depthStencil);
    device->setRasterizerState(m_rasterizer);
    device->setProgram(m_program);
    m_program->setUniform1f("fade", m_fade);
    device->setSamplerSet(m_current);
    device->setVertexArrayObject(m_vertexArray);
    device->drawArrays(PT_TRIANGLE_STRIP, 0, 4);
    // Unbinding the vertex array keeps later draws from using the quad.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}
