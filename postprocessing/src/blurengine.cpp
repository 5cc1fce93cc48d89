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
    size_t first = 0;
    for (int pass = 0; pass < numPasses; ++pass)
    {
        Reference<SamplerSet> source =
            requireSamplerSet(samplerSets, first, "BlurEngine::apply", "samplerSets[first] != 0");
        if (beginPass(device, m_temp, m_blurProgram, source))
        {
            m_blurProgram->setUniform2f("TexelSize", tx, 0.0f);
            finishPass(device, source);
        }
        Reference<SamplerSet> temp = requireSamplerSet(samplerSets, 1, "BlurEngine::apply", "samplerSets[1] != 0");
        if (beginPass(device, m_dest, m_blurProgram, temp))
        {
            m_blurProgram->setUniform2f("TexelSize", 0.0f, dy);
            finishPass(device, temp);
        }
        first = 2;
    }
}

bool BlurEngine::readFromStream(std::istream& stream)
{
    return BlurSettings().read(stream);
}

bool BlurEngine::writeToStream(std::ostream& stream)
{
    return BlurSettings().write(stream);
}
