#include "cubify/cubify.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/programregistry.h"

namespace
{
const char* GEOMETRY_PROGRAM = "cubify/geometry";
const char* DRAW_PROGRAM = "cubify/draw";
}

Cubify::Cubify() : m_maxParticleCount(0), m_particleCount(0), m_current(0), m_capturing(false) {}

Cubify::~Cubify()
{
    terminate();
}

bool Cubify::initiate(unsigned maxParticleCount)
{
    terminate();
    if (maxParticleCount == 0)
        return false;
    Logger* logger = Logger::getInstance();
    Reference<Program> geometry = ProgramRegistry::get(GEOMETRY_PROGRAM);
    Reference<Program> draw = ProgramRegistry::get(DRAW_PROGRAM);
    if (geometry == nullptr || draw == nullptr)
    {
        logger->logf("Cubify: program %s is not registered", geometry == nullptr ? GEOMETRY_PROGRAM : DRAW_PROGRAM);
        return false;
    }
    if (!hasSemanticAttributeSlots(*geometry))
    {
        logger->logf("Cubify: %s must keep its vertex inputs at their semantics' locations", GEOMETRY_PROGRAM);
        return false;
    }
    if (!m_buffers.create(maxParticleCount, draw))
    {
        logger->logf("Cubify: unable to create buffers for %u points", maxParticleCount);
        return false;
    }
    m_geometryProgram = geometry;
    m_drawProgram = draw;
    m_maxParticleCount = maxParticleCount;
    m_current = 0;
    return true;
}

void Cubify::terminate()
{
    m_geometryProgram = nullptr;
    m_drawProgram = nullptr;
    m_device = nullptr;
    m_buffers.release();
    m_maxParticleCount = 0;
    m_particleCount = 0;
    m_current = 0;
    m_capturing = false;
}

void Cubify::beginGeometry(const Reference<Device>& device, const Reference<Program>& program,
                           const Reference<UniformsNode>& uniforms)
{
    QV_ASSERT(!m_capturing);
    if (m_maxParticleCount == 0 || device == nullptr || m_capturing)
        return;
    int next = (m_current + 1) % 2;
    m_device = device;
    m_particleCount = 0;
    m_device->disableRasterization();
    m_device->setProgram(program);
    if (uniforms != nullptr)
        uniforms->applyUniformStates();
    m_device->beginTransformFeedback(m_buffers.getQuery(), m_buffers.getBuffer(next), m_buffers.getByteSize(),
                                     PT_POINTS, VBM_INTERLEAVED_ATTRIBS);
    m_current = next;
    m_capturing = true;
}

void Cubify::endGeometry()
{
    if (!m_capturing)
        return;
    m_device->setVertexArrayObject(Reference<VertexArrayObject>());
    m_device->endTransformFeedback(m_buffers.getQuery());
    m_device->enableRasterization();
    m_device = nullptr;
    m_capturing = false;
}

void Cubify::fetchQueryResults()
{
    if (m_buffers.getQuery() == nullptr || !m_buffers.getQuery()->hasEnded())
        return;
    m_particleCount = m_buffers.getQuery()->getResult();
    QV_ASSERT(m_particleCount <= m_maxParticleCount);
    if (m_particleCount > m_maxParticleCount)
        m_particleCount = m_maxParticleCount;
}
