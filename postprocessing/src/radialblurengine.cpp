/*
 * Drives the radial blur pass. Its settings are held as a colour, an origin and two parameters,
 * and are copied in and out through RadialBlurSettings, which the stream methods use to read and
 * write them. apply sets the default blending and takes the texel sizes of the temp and
 * destination framebuffers. It then hands applySeparable a callback that loads the uniforms before
 * each draw.
 */
#include "radialblurengine.h"

#include "core/assert.h"
#include "rend/device.h"

RadialBlurEngine::RadialBlurEngine(const Reference<Program>& program) : m_blurProgram(program)
{
    // The members start with whatever a default-constructed RadialBlurSettings holds, so they are
    // set before any read.
    setSettings(RadialBlurSettings());
}

RadialBlurEngine::~RadialBlurEngine()
{
    m_blurProgram = nullptr;
    terminate();
}

bool RadialBlurEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("RadialBlurEngine", m_blurProgram, PROGRAM_NAME, true, temp, dest);
}

void RadialBlurEngine::setUniforms(const Vector4<float>& color, float texelX, float texelY)
{
    m_blurProgram->setUniform4fv("color", 1, &color.x);
    m_blurProgram->setUniform2f("TexelSize", texelX, texelY);
    m_blurProgram->setUniform2f("Origin", m_origin.x, m_origin.y);
    m_blurProgram->setUniform2fv("RadialBlurParams", 1, m_params);
}

void RadialBlurEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets,
                             int numPasses)
{
    QV_ASSERT(m_blurProgram != 0);
    QV_ASSERT(device != 0);
    QV_ASSERT(numPasses > 0);
    QV_ASSERT(3 == samplerSets.size());
    if (device == nullptr)
        return;
    setDefaultBlend(device);

    float tx, ty, dx, dy; // texel sizes of the temp and the destination
    getTexelSize(m_temp, tx, ty);
    getTexelSize(m_dest, dx, dy);
    // Each draw gets the texel size of the framebuffer it renders into: the destination's dx and
    // dy when toDest is true, otherwise the temp's tx and ty.
    applySeparable(device, samplerSets, m_blurProgram, numPasses, [&](bool firstDraw, bool toDest) {
        // Only the first draw gets m_color. Every later draw uses opaque black (0, 0, 0, 1).
        Vector4<float> color = firstDraw ? m_color : Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f);
        if (toDest)
            setUniforms(color, dx, dy);
        else
            setUniforms(color, tx, ty);
    });
}

RadialBlurSettings RadialBlurEngine::getSettings() const
{
    RadialBlurSettings settings;
    settings.color = m_color;
    settings.origin = m_origin;
    settings.params.set(m_params[0], m_params[1]);
    return settings;
}

void RadialBlurEngine::setSettings(const RadialBlurSettings& settings)
{
    m_color = settings.color;
    m_origin = settings.origin;
    m_params[0] = settings.params.x;
    m_params[1] = settings.params.y;
}

bool RadialBlurEngine::readFromStream(std::istream& stream)
{
    // The read starts from the current settings and commits only when it succeeds, so a failed
    // read leaves the engine unchanged.
    RadialBlurSettings settings = getSettings();
    if (!settings.read(stream))
        return false;
    setSettings(settings);
    return true;
}

bool RadialBlurEngine::writeToStream(std::ostream& stream)
{
    return getSettings().write(stream);
}
