/*
 * Drives the glow program through the base class's separable multi-pass loop. The constructor
 * installs default settings, initiate hands the program to the base under PROGRAM_NAME, and apply
 * sets each draw's uniforms from a callback. The only setting is the bright-pass colour, so stream
 * reads and writes round-trip m_color through a GlowSettings value.
 */
#include "glowengine.h"

#include "core/assert.h"
#include "rend/device.h"

GlowEngine::GlowEngine(const Reference<Program>& program) : m_glowProgram(program)
{
    setSettings(GlowSettings());
}

GlowEngine::~GlowEngine()
{
    m_glowProgram = nullptr;
    terminate();
}

bool GlowEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("GlowEngine", m_glowProgram, PROGRAM_NAME, true, temp, dest);
}

void GlowEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses)
{
    QV_ASSERT(m_glowProgram != 0);
    QV_ASSERT(m_temp != 0);
    QV_ASSERT(m_dest != 0);
    QV_ASSERT(numPasses > 0);
    QV_ASSERT(3 == samplerSets.size());
    if (device == nullptr)
        return;
    setDefaultBlend(device);

    float tx, ty, dx, dy; // texel sizes of the temp and the destination
    getTexelSize(m_temp, tx, ty);
    getTexelSize(m_dest, dx, dy);
    // The first draw bright-passes with m_color, every later one passes through.
    applySeparable(device, samplerSets, m_glowProgram, numPasses, [&](bool firstDraw, bool toDest) {
        Vector4<float> color = firstDraw ? m_color : Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f);
        // Draws into the temp step along x only by the temp's texel width, and draws into the
        // destination step along y only by its texel height, so each pair of draws covers both
        // axes.
        if (toDest)
            m_glowProgram->setUniform2f("TexelSize", 0.0f, dy);
        else
            m_glowProgram->setUniform2f("TexelSize", tx, 0.0f);
        m_glowProgram->setUniform4fv("color", 1, &color.x);
    });
}

GlowSettings GlowEngine::getSettings() const
{
    GlowSettings settings;
    settings.color = m_color;
    return settings;
}

void GlowEngine::setSettings(const GlowSettings& settings)
{
    m_color = settings.color;
}

bool GlowEngine::readFromStream(std::istream& stream)
{
    // Reads into a copy of the current settings and commits it only when the read succeeds, so a
    // failed read leaves m_color unchanged.
    GlowSettings settings = getSettings();
    if (!settings.read(stream))
        return false;
    setSettings(settings);
    return true;
}

bool GlowEngine::writeToStream(std::ostream& stream)
{
    return getSettings().write(stream);
}
