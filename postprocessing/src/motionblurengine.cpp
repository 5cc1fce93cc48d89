/*
 * Holds two camera matrices that the caller sets, and passes them with the destination's texel
 * size to a one-draw blur program. The constructor starts both matrices as identity, so before any
 * set call the two matrices are equal. apply draws once into the destination with default
 * blending. No settings are stored, so stream reads and writes go through a default
 * MotionBlurSettings value.
 */
#include "motionblurengine.h"

#include "core/assert.h"
#include "rend/device.h"

MotionBlurEngine::MotionBlurEngine(const Reference<Program>& program) : m_blurProgram(program)
{
    setIdentity(m_previousMatrix);
    setIdentity(m_currentMatrix);
}

MotionBlurEngine::~MotionBlurEngine()
{
    m_blurProgram = nullptr;
    terminate();
}

bool MotionBlurEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    return initiateWithProgram("MotionBlurEngine", m_blurProgram, PROGRAM_NAME, true, temp, dest);
}

void MotionBlurEngine::setCurrentMatrix(const Matrix4<float>& matrix)
{
    m_currentMatrix = matrix;
}

void MotionBlurEngine::setPreviousMatrix(const Matrix4<float>& matrix)
{
    m_previousMatrix = matrix;
}

const Matrix4<float>& MotionBlurEngine::getCurrentMatrix() const
{
    return m_currentMatrix;
}

const Matrix4<float>& MotionBlurEngine::getPreviousMatrix() const
{
    return m_previousMatrix;
}

void MotionBlurEngine::apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets,
                             int numPasses)
{
    QV_ASSERT(m_blurProgram != 0);
    QV_ASSERT(device != 0);
    QV_ASSERT(1 == numPasses);
    Reference<SamplerSet> samplerSet =
        requireSamplerSet(samplerSets, 0, "MotionBlurEngine::apply", "samplerSets[0] != 0");
    // Apart from the asserts, a null device or a count below 1 returns without drawing.
    if (device == nullptr || numPasses < 1)
        return;
    setDefaultBlend(device);

    if (!beginPass(device, m_dest, m_blurProgram, samplerSet))
        return;
    float dx, dy;
    getTexelSize(m_dest, dx, dy);
    m_blurProgram->setUniform2f("TexelSize", dx, dy);
    // The transpose flag is set, so each matrix's m array is taken as row-major.
    m_blurProgram->setUniformMatrix4fv("PreviousMatrix", 1, true, m_previousMatrix.m);
    m_blurProgram->setUniformMatrix4fv("CurrentMatrix", 1, true, m_currentMatrix.m);
    finishPass(device, samplerSet);
}

bool MotionBlurEngine::readFromStream(std::istream& stream)
{
    return MotionBlurSettings().read(stream);
}

bool MotionBlurEngine::writeToStream(std::ostream& stream)
{
    return MotionBlurSettings().write(stream);
}
