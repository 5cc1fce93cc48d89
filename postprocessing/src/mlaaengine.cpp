/*
 * Runs the MLAA program as a single-pass engine with no temp target: apply draws once into the
 * destination through the base class's single-pass helpers. No settings are stored, so stream
 * reads and writes go through a default MLAASettings value.
 */
#include "mlaaengine.h"

#include "core/assert.h"
#include "rend/device.h"

MLAAEngine::MLAAEngine(const Reference<Program>& program) : m_mlaaProgram(program) {}

MLAAEngine::~MLAAEngine()
{
    m_mlaaProgram = nullptr;
}

bool MLAAEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("MLAAEngine", m_mlaaProgram, PROGRAM_NAME, false, temp, dest);
}

void MLAAEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int numPasses)
{
    QV_ASSERT(m_mlaaProgram != 0);
    QV_ASSERT(m_temp == 0);
    QV_ASSERT(m_dest != 0);
    QV_ASSERT(1 == numPasses);
    QV_ASSERT(1 == samplerSets.size());
    if (device == nullptr || numPasses < 1)
        return;
    // A null set from beginSinglePass means the pass did not begin, so nothing is drawn.
    Reference<SamplerSet> samplerSet = beginSinglePass(device, samplerSets, m_mlaaProgram);
    if (samplerSet == nullptr)
        return;
    finishPass(device, samplerSet);
}

bool MLAAEngine::readFromStream(std::istream& stream)
{
    return MLAASettings().read(stream);
}

bool MLAAEngine::writeToStream(std::ostream& stream)
{
    return MLAASettings().write(stream);
}
