/*
 * Keeps particles in two transform-feedback buffers, with m_current naming the one that holds the
 * live particles. A frame runs in this order: updateParticleFlow writes the survivors from the
 * current buffer to the start of the other one; beginGeometry switches to that buffer and opens a
 * capture pass that appends new particles behind the survivors; endGeometry closes the pass;
 * addEmitted reads the query and adds the new count. Only one capture pass can be open at a time.
 */
#include "particleflow/particleflow.h"

#include "core/assert.h"

namespace
{
const char* GEOMETRY_PROGRAM = "xform/geometry";
const char* UPDATE_PROGRAM = "xform/update";
}

ParticleFlow::ParticleFlow()
    : m_particleCount(0), m_current(0), m_emitting(false), m_capturing(false)
{
}

ParticleFlow::~ParticleFlow()
{
    terminate();
}

bool ParticleFlow::canDrawWith(const Reference<Program>& program)
{
    // Drawing needs a program whose attributes sit at the semantic slots.
    return program != nullptr && hasSemanticAttributeSlots(*program);
}

bool ParticleFlow::initiate(unsigned maxParticleCount)
{
    // Releasing first means a second initiate replaces the old buffers.
    terminate();
    return m_buffers.createForPrograms("ParticleFlow", "particles", maxParticleCount, GEOMETRY_PROGRAM,
                                       UPDATE_PROGRAM, m_geometryProgram, m_updateProgram);
}

void ParticleFlow::terminate()
{
    m_geometryProgram = nullptr;
    m_updateProgram = nullptr;
    m_device = nullptr;
    m_buffers.release();
    m_particleCount = 0;
    m_current = 0;
    m_emitting = false;
    m_capturing = false;
}

void ParticleFlow::updateParticleFlow(const Reference<Device>& device, const Reference<Program>& program,
                                      const Reference<UniformsNode>& uniforms)
{
    QV_ASSERT(!m_capturing);
    if (m_buffers.getCapacity() == 0 || device == nullptr || m_capturing)
        return;
    int cur = m_current;
    // next is the other buffer: 0 gives 1, and 1 gives 0.
    int next = (cur + 1) % 2;
    if (m_particleCount == 0)
        return;

    beginCapturePass(*device, program, uniforms);
    const Reference<Query>& query = m_buffers.getQuery();
    device->beginTransformFeedback(query, m_buffers.getBuffer(next), m_buffers.getByteSize(), PT_POINTS,
                                   VBM_INTERLEAVED_ATTRIBS);
    device->setVertexArrayObject(m_buffers.getVertexArrayObject(cur));
    // Each live particle passes once as a point, and the update program's output is captured into
    // the other buffer.
    device->drawArrays(PT_POINTS, 0, static_cast<int>(m_particleCount));
    device->setVertexArrayObject(Reference<VertexArrayObject>());
    device->endTransformFeedback(query);
    // The survivors now lie at the start of the other buffer.
    m_particleCount = m_buffers.getWrittenCount();
}

void ParticleFlow::beginGeometry(const Reference<Device>& device, const Reference<Program>& program,
                                 const Reference<UniformsNode>& uniforms)
{
    QV_ASSERT(!m_capturing);
    if (m_buffers.getCapacity() == 0 || device == nullptr || m_capturing)
        return;
    int next = (m_current + 1) % 2;
    m_device = device;
    beginCapturePass(*m_device, program, uniforms);
    // New particles go behind the survivors. A full buffer leaves no room: the
    // pass then captures nothing rather than writing over the survivors.
    m_emitting = m_particleCount < m_buffers.getCapacity();
    if (m_emitting)
    {
        // The byte offset skips the survivors: 100 survivors start writing at 100 ·
        // FEEDBACK_POINT_SIZE.
        int offset = static_cast<int>(m_particleCount) * FEEDBACK_POINT_SIZE;
        m_device->beginTransformFeedback(m_buffers.getQuery(), m_buffers.getBuffer(next), m_buffers.getByteSize(),
                                         offset, PT_POINTS, VBM_INTERLEAVED_ATTRIBS);
    }
    // The switch happens even when nothing is emitted, because the other buffer now holds the
    // survivors.
    m_current = next;
    m_capturing = true;
}

void ParticleFlow::endGeometry()
{
    if (!m_capturing)
        return;
    // The query is passed only when a capture was begun.
    endCapturePass(*m_device, m_emitting ? m_buffers.getQuery() : Reference<Query>());
    m_device = nullptr;
    m_capturing = false;
}

unsigned ParticleFlow::addEmitted()
{
    if (m_emitting)
    {
        m_emitting = false;
        // m_emitting stays true until this call, so the query is read once, after endGeometry.
        unsigned emitted = m_buffers.getQuery()->getResult();
        unsigned room = m_buffers.getCapacity() - m_particleCount;
        QV_ASSERT(emitted <= room);
        // The count is clamped to the room left: capacity 1000, 990 live and 15 emitted give 1000.
        m_particleCount += emitted < room ? emitted : room;
    }
    return m_particleCount;
}
