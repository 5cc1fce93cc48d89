/*
 * Draws streaks by running pairs of directional draws through the temp and the destination in
 * turn. apply alternates the target pass by pass. Each pass calls drawDirection twice: first with
 * blending off, then with additive blending, so the second direction is added onto the first in
 * the same target. drawDirection binds the program to one target and sets the direction, weights,
 * pass number and colour for one draw. The settings hold the colour plus two directions and two
 * weight vectors, copied in and out together.
 */
#include "lightstreaksengine.h"

#include "core/assert.h"
#include "rend/device.h"

LightStreaksEngine::LightStreaksEngine(const Reference<Program>& program) : m_lightStreaksProgram(program)
{
    setSettings(LightStreaksSettings());
}

LightStreaksEngine::~LightStreaksEngine()
{
    m_lightStreaksProgram = nullptr;
    terminate();
}

bool LightStreaksEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("LightStreaksEngine", m_lightStreaksProgram, PROGRAM_NAME, true, temp, dest);
}

void LightStreaksEngine::drawDirection(Reference<Device>& device, const Reference<Framebuffer>& target,
                                       const Reference<SamplerSet>& samplerSet, int direction, float b,
                                       const Vector4<float>& color, float texelX, float texelY)
{
    // If beginPass fails, only this draw is skipped; the other direction and the later passes
    // still run.
    if (!beginPass(device, target, m_lightStreaksProgram, samplerSet))
        return;
    m_lightStreaksProgram->setUniform2f("TexelSize", texelX, texelY);
    // direction is 0 or 1 as apply passes it, and it selects the matching entry of the two-element
    // direction and weight arrays.
    m_lightStreaksProgram->setUniform2f("Direction", m_directions[direction].x, m_directions[direction].y);
    m_lightStreaksProgram->setUniform4fv("Weights", 1, &m_weights[direction].x);
    m_lightStreaksProgram->setUniform1f("B", b);
    m_lightStreaksProgram->setUniform4fv("color", 1, &color.x);
    finishPass(device, samplerSet);
}

void LightStreaksEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets,
                               int numPasses)
{
    QV_ASSERT(m_lightStreaksProgram != 0);
    QV_ASSERT(m_temp != 0);
    QV_ASSERT(m_dest != 0);
    QV_ASSERT(device != 0);
    QV_ASSERT(numPasses > 0);
    // Apart from the asserts, a null device or destination returns here before anything is cleared
    // or drawn.
    if (device == nullptr || m_dest == nullptr)
        return;
    // An odd count is rounded up, e.g. 3 becomes 4, so the targets run temp, dest, temp, dest and
    // the last pass writes the destination.
    if (numPasses % 2 != 0)
        ++numPasses;

    BlendState blend;
    setDefaultBlendState(blend);
    // One plus one on the first draw buffer makes the second direction add onto the first; noBlend
    // is the same state with blending off, so the first direction overwrites the target.
    blend.srcRGB = BO_ONE;
    blend.dstRGB = BO_ONE;
    blend.drawBufferMask = 1;
    BlendState noBlend = blend;
    noBlend.enabled = false;
    blend.enabled = true;

    float tx, ty, dx, dy; // texel sizes of the temp and the destination
    getTexelSize(m_temp, tx, ty);
    getTexelSize(m_dest, dx, dy);

    device->setFramebuffer(m_dest);
    device->clear(CLEAR_COLOR);

    // Pass 0 reads set 0, the colour image. Every later temp pass reads set 2, the destination's
    // texture, and every destination pass reads set 1, the temp's texture.
    size_t source = 0;
    // b is the pass number counted from 1: pass 0 draws with 1, pass 1 with 2, and so on.
    float b = 1.0f;
    Vector4<float> color = m_color;
    for (int pass = 0; pass < numPasses; ++pass)
    {
        bool intoDest = pass % 2 != 0;
        const Reference<Framebuffer>& target = intoDest ? m_dest : m_temp;
        Reference<SamplerSet> samplerSet = samplerSetAt(samplerSets, intoDest ? 1 : source);
        if (!intoDest)
            source = 2;
        float texelX = intoDest ? dx : tx;
        float texelY = intoDest ? dy : ty;
        // Both directions of the first pass take the bright parts of the
        // chain's image alone; passing the second one through unfiltered would
        // streak the whole picture along it.
        device->setBlendState(noBlend);
        drawDirection(device, target, samplerSet, 0, b, color, texelX, texelY);
        device->setBlendState(blend);
        drawDirection(device, target, samplerSet, 1, b, color, texelX, texelY);
        // Later passes get (0, 0, 0, 1), so only pass 0 bright-passes the image.
        color.set(0.0f, 0.0f, 0.0f, 1.0f);
        b += 1.0f;
    }
    // Blending is left off, so whatever draws after this engine does not inherit the additive
    // state.
    device->setBlendState(noBlend);
}

LightStreaksSettings LightStreaksEngine::getSettings() const
{
    LightStreaksSettings settings;
    settings.color = m_color;
    for (int i = 0; i < 2; ++i)
    {
        settings.directions[i] = m_directions[i];
        settings.weights[i] = m_weights[i];
    }
    return settings;
}

void LightStreaksEngine::setSettings(const LightStreaksSettings& settings)
{
    m_color = settings.color;
    for (int i = 0; i < 2; ++i)
    {
        m_directions[i] = settings.directions[i];
        m_weights[i] = settings.weights[i];
    }
}

bool LightStreaksEngine::readFromStream(std::istream& stream)
{
    // A failed read leaves the colour, directions and weights as they were, because only a
    // successful read reaches setSettings.
    LightStreaksSettings settings = getSettings();
    if (!settings.read(stream))
        return false;
    setSettings(settings);
    return true;
}

bool LightStreaksEngine::writeToStream(std::ostream& stream)
{
    return getSettings().write(stream);
}
