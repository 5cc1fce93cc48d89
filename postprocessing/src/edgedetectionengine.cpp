/*
 * Runs the single edge-detection draw: initiate binds the depth or normals program with no temp,
 * setCameraRange precomputes the depth-linearising constants, and apply uploads them as
 * "CameraRange" for one pass into the edge target.
 */
#include "edgedetectionengine.h"

#include "core/assert.h"
#include "rend/device.h"

EdgeDetectionEngine::EdgeDetectionEngine(const Reference<Program>& program)
    : m_edgeProgram(program), m_cameraRange(0.0f, 0.0f, 0.0f)
{
}

EdgeDetectionEngine::~EdgeDetectionEngine()
{
    m_edgeProgram = nullptr;
}

bool EdgeDetectionEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    // With no program, the name passed on lists both candidate programs.
    const char* name = m_edgeProgram != nullptr ? m_edgeProgram->getName().c_str()
                                                : "post/edge_normals\" or \"post/edge_depth";
    // Passes false where BlurEngine passes true; this engine runs with no temp, as apply asserts.
    return initiateWithProgram("EdgeDetectionEngine", m_edgeProgram, name, false, temp, dest);
}

void EdgeDetectionEngine::setCameraRange(float zNear, float zFar)
{
    // Example: near 1 and far 101 give (2, 102, 100); an NDC depth of 1 then yields 2 / 2 = 1, the
    // far plane, and -1 yields 2 / 202, which is near over far.
    m_cameraRange.set(2.0f * zNear, zNear + zFar, zFar - zNear);
}

void EdgeDetectionEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets,
                                int numPasses)
{
    QV_ASSERT(m_edgeProgram != 0);
    QV_ASSERT(m_temp == 0);
    QV_ASSERT(m_dest != 0);
    QV_ASSERT(1 == numPasses);
    QV_ASSERT(1 == samplerSets.size());
    if (device == nullptr || numPasses < 1)
        return;
    Reference<SamplerSet> samplerSet = beginSinglePass(device, samplerSets, m_edgeProgram);
    if (samplerSet == nullptr)
        return;
    m_edgeProgram->setUniform3f("CameraRange", m_cameraRange.x, m_cameraRange.y, m_cameraRange.z);
    finishPass(device, samplerSet);
}

bool EdgeDetectionEngine::readFromStream(std::istream& stream)
{
    return EdgeDetectionSettings().read(stream);
}

bool EdgeDetectionEngine::writeToStream(std::ostream& stream)
{
    return EdgeDetectionSettings().write(stream);
}
