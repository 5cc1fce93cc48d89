/*
 * Holds the full-screen draw machinery every engine shares: each engine's hold on the process-wide
 * quad, the checks and vertex array of one-program engines, and the draw split into beginPass and
 * finishPass. initiate takes the quad, initiateWithProgram then builds m_vao over it, and
 * terminate or the destructor drop both, the array first. A pass's uniforms go on the program
 * after beginPass succeeds and before finishPass.
 */
#include "multipassengine.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/device.h"
#include "rend/primitivetype.h"

SharedQuad MultiPassEngine::s_sharedQuad;

MultiPassEngine::MultiPassEngine() {}

MultiPassEngine::~MultiPassEngine()
{
    // Engines that are not terminated first still give back their hold on the
    // shared quad, so the last one to go drops it whatever the order.
    m_vao = nullptr;
    releaseQuadReference();
}

bool MultiPassEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    QV_ASSERT(dest != 0);
    // Checked again after the assertion, so a null dest fails before any hold on the quad is
    // taken.
    if (dest == nullptr)
        return false;
    VertexBuffer* quad = s_sharedQuad.acquire();
    if (quad == nullptr)
    {
        Logger::getInstance()->log("MultiPassEngine::initiate(): unable to create the full-screen quad");
        return false;
    }
    // The framebuffers and quad are stored only once the quad exists, so a failed call leaves the
    // engine's earlier state as it was.
    m_temp = temp;
    m_dest = dest;
    m_vbo = quad;
    return true;
}

void MultiPassEngine::terminate()
{
    m_temp = nullptr;
    m_dest = nullptr;
    m_vao = nullptr;
    releaseQuadReference();
}

void MultiPassEngine::releaseQuadReference()
{
    // m_vbo is cleared first: while this engine still held the quad, releaseUnused would not see
    // it as held only by the shared slot.
    m_vbo = nullptr;
    s_sharedQuad.releaseUnused();
}

void MultiPassEngine::releaseSharedQuad()
{
    s_sharedQuad.destroy();
}

bool MultiPassEngine::initiateWithProgram(const char* engineName, const Reference<Program>& program,
                                          const char* programName, bool needsTemp, const Reference<Framebuffer>& temp,
                                          const Reference<Framebuffer>& dest)
{
    Logger* log = Logger::getInstance();
    bool ok = true;
    // Every check runs before returning, so one call logs each missing piece rather than only the
    // first.
    if (program == nullptr)
    {
        log->logf("%s::initiate(): missing program \"%s\"", engineName, programName);
        ok = false;
    }
    if (needsTemp && temp == nullptr)
    {
        log->logf("%s::initiate(): missing temp framebuffer", engineName);
        ok = false;
    }
    if (!needsTemp && temp != nullptr)
    {
        log->logf("%s::initiate(): a single-pass engine takes no temp framebuffer", engineName);
        ok = false;
    }
    if (dest == nullptr)
    {
        log->logf("%s::initiate(): missing dest framebuffer", engineName);
        ok = false;
    }
    if (!ok)
        return false;
    if (!MultiPassEngine::initiate(temp, dest))
        return false;
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    // Built over m_vbo, which the base initiate has just set to the shared quad.
    m_vao = builder.buildVertexArrayObject(m_vbo);
    return m_vao != nullptr;
}

bool MultiPassEngine::beginPass(Reference<Device>& device, const Reference<Framebuffer>& target,
                                const Reference<Program>& program, const Reference<SamplerSet>& samplerSet)
{
    // m_vao is checked too, so an engine whose vertex array was never built draws nothing; the
    // check comes before any binding.
    if (device == nullptr || target == nullptr || program == nullptr || samplerSet == nullptr || m_vao == nullptr)
        return false;
    device->setFramebuffer(target);
    device->setProgram(program);
    return true;
}

void MultiPassEngine::finishPass(Reference<Device>& device, const Reference<SamplerSet>& samplerSet)
{
    device->setSamplerSet(samplerSet);
    device->setVertexArrayObject(m_vao);
    device->drawArrays(PT_TRIANGLE_STRIP, 0, QUAD_VERTEX_COUNT);
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

void MultiPassEngine::setDefaultBlend(Reference<Device>& device)
{
    BlendState blend;
    setDefaultBlendState(blend);
    device->setBlendState(blend);
}

Reference<SamplerSet> MultiPassEngine::beginSinglePass(Reference<Device>& device,
                                                       const std::vector<Reference<SamplerSet>>& samplerSets,
                                                       const Reference<Program>& program)
{
    setDefaultBlend(device);
    Reference<SamplerSet> samplerSet = samplerSetAt(samplerSets, 0);
    if (!beginPass(device, m_dest, program, samplerSet))
        return Reference<SamplerSet>();
    float dx, dy;
    // For a 1280 by 720 destination, TexelSize is (1/1280, 1/720), about (0.00078, 0.00139).
    getTexelSize(m_dest, dx, dy);
    program->setUniform2f("TexelSize", dx, dy);
    return samplerSet;
}

void MultiPassEngine::applySeparable(Reference<Device>& device, const std::vector<Reference<SamplerSet>>& samplerSets,
                                     const Reference<Program>& program, int numPasses,
                                     const std::function<void(bool firstDraw, bool toDest)>& setUniforms)
{
    size_t source = 0;
    // With numPasses 2: temp from set 0, dest from set 1, then temp from set 2, dest from set 1;
    // numPasses 0 or less draws nothing.
    for (int pass = 0; pass < numPasses; ++pass)
    {
        Reference<SamplerSet> first = samplerSetAt(samplerSets, source);
        if (beginPass(device, m_temp, program, first))
        {
            setUniforms(pass == 0, false);
            finishPass(device, first);
        }
        // From the second pass on, the temp draw reads back what the previous pass wrote into the
        // destination.
        source = 2;
        Reference<SamplerSet> second = samplerSetAt(samplerSets, 1);
        if (beginPass(device, m_dest, program, second))
        {
            setUniforms(false, true);
            finishPass(device, second);
        }
    }
}

Reference<SamplerSet> MultiPassEngine::samplerSetAt(const std::vector<Reference<SamplerSet>>& samplerSets,
                                                    size_t index)
{
    return index < samplerSets.size() ? samplerSets[index] : Reference<SamplerSet>();
}

Reference<SamplerSet> MultiPassEngine::requireSamplerSet(const std::vector<Reference<SamplerSet>>& samplerSets,
                                                         size_t index, const char* function, const char* expression)
{
    Reference<SamplerSet> set = samplerSetAt(samplerSets, index);
    // The report names this file and line, with the caller's function and expression; a null set
    // is still returned.
    if (set == nullptr)
        assertionFailed(__FILE__, function, __LINE__, expression, true);
    return set;
}

void getTexelSize(const Reference<Framebuffer>& framebuffer, float& x, float& y)
{
    // Zeroed first so every early exit leaves defined output; a 640 by 0 framebuffer gives
    // (0.0015625, 0) instead of dividing by zero.
    x = y = 0.0f;
    if (framebuffer == nullptr)
        return;
    if (framebuffer->getWidth() > 0)
        x = 1.0f / float(framebuffer->getWidth());
    if (framebuffer->getHeight() > 0)
        y = 1.0f / float(framebuffer->getHeight());
}
