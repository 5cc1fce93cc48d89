#include "multipassengine.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/device.h"
#include "rend/primitivetype.h"

namespace
{
// Four 2D vertices of a triangle strip over the unit square.
const float blitVertices[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
}

VertexBuffer* MultiPassEngine::s_sharedQuad = nullptr;

MultiPassEngine::MultiPassEngine() {}

MultiPassEngine::~MultiPassEngine()
{
    // Engines that are not terminated first still give back their hold on the
    // shared quad, so the last one to go drops it whatever the order.
    m_vao = nullptr;
    releaseQuadReference();
}

bool MultiPassEngine::createSharedQuad()
{
    Reference<VertexBuffer> quad(new VertexBuffer());
    quad->setStride(8);
    quad->addAttribute(VS_POSITION, 0, 2);
    if (!quad->create())
        return false;
    quad->bind();
    bool filled = quad->bufferData(sizeof(blitVertices), blitVertices, BU_STATIC_DRAW);
    quad->unbind();
    if (!filled)
        return false;
    s_sharedQuad = quad.get();
    s_sharedQuad->retain();
    return true;
}

bool MultiPassEngine::initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest)
{
    QV_ASSERT(dest != 0);
    if (dest == nullptr)
        return false;
    if (s_sharedQuad == nullptr && !createSharedQuad())
    {
        Logger::getInstance()->log("MultiPassEngine::initiate(): unable to create the full-screen quad");
        return false;
    }
    m_temp = temp;
    m_dest = dest;
    m_vbo = s_sharedQuad;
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
    m_vbo = nullptr;
    if (s_sharedQuad != nullptr && s_sharedQuad->getReferenceCount() == 1)
    {
        VertexBuffer* quad = s_sharedQuad;
        s_sharedQuad = nullptr;
        quad->release();
    }
}

void MultiPassEngine::releaseSharedQuad()
{
    if (s_sharedQuad == nullptr)
        return;
    VertexBuffer* quad = s_sharedQuad;
    s_sharedQuad = nullptr;
    quad->destroy();
    quad->release();
}

bool MultiPassEngine::initiateWithProgram(const char* engineName, const Reference<Program>& program,
                                          const char* programName, bool needsTemp, const Reference<Framebuffer>& temp,
                                          const Reference<Framebuffer>& dest)
{
    Logger* log = Logger::getInstance();
    bool ok = true;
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
    m_vao = builder.buildVertexArrayObject(m_vbo);
    return m_vao != nullptr;
}

bool MultiPassEngine::beginPass(Reference<Device>& device, const Reference<Framebuffer>& target,
                                const Reference<Program>& program, const Reference<SamplerSet>& samplerSet)
{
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

Reference<SamplerSet> MultiPassEngine::samplerSetAt(const std::vector<Reference<SamplerSet>>& samplerSets,
                                                    size_t index)
{
    return index < samplerSets.size() ? samplerSets[index] : Reference<SamplerSet>();
}

Reference<SamplerSet> MultiPassEngine::requireSamplerSet(const std::vector<Reference<SamplerSet>>& samplerSets,
                                                         size_t index, const char* function, const char* expression)
{
    Reference<SamplerSet> set = samplerSetAt(samplerSets, index);
    if (set == nullptr)
        assertionFailed(__FILE__, function, __LINE__, expression, true);
    return set;
}

void getTexelSize(const Reference<Framebuffer>& framebuffer, float& x, float& y)
{
    x = y = 0.0f;
    if (framebuffer == nullptr)
        return;
    if (framebuffer->getWidth() > 0)
        x = 1.0f / float(framebuffer->getWidth());
    if (framebuffer->getHeight() > 0)
        y = 1.0f / float(framebuffer->getHeight());
}
