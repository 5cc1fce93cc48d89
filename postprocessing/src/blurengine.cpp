/*
 * Runs the separable blur: initiate binds "post/blur" with a temp, and apply draws its passes
 * through applySeparable, choosing the sample step for each draw.
 */
#include "blurengine.h"

#include "core/assert.h"
#include "rend/device.h"

BlurEngine::BlurEngine(const Reference<Program>& program) : m_blurProgram(program) {}

BlurEngine::~BlurEngine()
{
    m_blurProgram = nullptr;
    terminate();
}

bool BlurEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("BlurEngine", m_blurProgram, PROGRAM_NAME, true, temp, dest);
}

void BlurEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses)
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
    // Horizontal draws into the temp step one temp texel along x, and vertical draws into the
    // destination step one destination texel along y, so targets of different sizes each get their
    // own step.
    applySeparable(device, samplerSets, m_blurProgram, numPasses, [&](bool, bool toDest) {
        if (toDest)
            m_blurProgram->setUniform2f("TexelSize", 0.0f, dy);
        else
            m_blurProgram->setUniform2f("TexelSize", tx, 0.0f);
    });
}

bool BlurEngine::readFromStream(std::istream& stream)
{
    // The record is only the tag, so a throwaway BlurSettings is enough to check it.
    return BlurSettings().read(stream);
}

bool BlurEngine::writeToStream(std::ostream& stream)
{
    return BlurSettings().write(stream);
}
