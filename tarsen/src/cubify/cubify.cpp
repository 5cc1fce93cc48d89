/*
 * Drives a ping-pong transform-feedback capture. initiate sets up two buffers and looks up both
 * programs through FeedbackBuffers. beginGeometry and endGeometry bracket one capture pass into
 * the buffer that is not current. fetchQueryResults then turns the feedback query into the point
 * count. begin and end must alternate: a second begin while capturing is ignored, and an end
 * without a begin does nothing.
 */
#include "cubify/cubify.h"

#include "core/assert.h"

namespace
{
const char* GEOMETRY_PROGRAM = "cubify/geometry";
const char* DRAW_PROGRAM = "cubify/draw";
}

Cubify::Cubify() : m_particleCount(0), m_current(0), m_capturing(false) {}

Cubify::~Cubify()
{
    terminate();
}

bool Cubify::initiate(unsigned maxParticleCount)
{
    // Dropping all earlier state first lets initiate be called again, and leaves nothing behind if
    // it fails.
    terminate();
    return m_buffers.createForPrograms("Cubify", "points", maxParticleCount, GEOMETRY_PROGRAM, DRAW_PROGRAM,
                                       m_geometryProgram, m_drawProgram);
}

void Cubify::terminate()
{
    m_geometryProgram = nullptr;
    m_drawProgram = nullptr;
    m_device = nullptr;
    m_buffers.release();
    m_particleCount = 0;
    m_current = 0;
    m_capturing = false;
}

void Cubify::beginGeometry(const Reference<Device>& device, const Reference<Program>& program,
                           const Reference<UniformsNode>& uniforms)
{
    QV_ASSERT(!m_capturing);
    // In builds where the assert does nothing, this check still stops a nested capture.
    if (m_buffers.getCapacity() == 0 || device == nullptr || m_capturing)
        return;
    // For example, with m_current at 0 the pass writes buffer 1, and buffer 1 becomes current at
    // once.
    int next = (m_current + 1) % 2;
    // The device is kept so that endGeometry needs no argument; it is dropped again there.
    m_device = device;
    m_particleCount = 0;
    beginCapturePass(*m_device, program, uniforms);
    m_device->beginTransformFeedback(m_buffers.getQuery(), m_buffers.getBuffer(next), m_buffers.getByteSize(),
                                     PT_POINTS, VBM_INTERLEAVED_ATTRIBS);
    m_current = next;
    m_capturing = true;
}

void Cubify::endGeometry()
{
    if (!m_capturing)
        return;
    endCapturePass(*m_device, m_buffers.getQuery());
    m_device = nullptr;
    m_capturing = false;
}

void Cubify::fetchQueryResults()
{
    // Without a query (not initiated) or before the query has ended, the previous count stays.
    if (m_buffers.getQuery() == nullptr || !m_buffers.getQuery()->hasEnded())
        return;
    m_particleCount = m_buffers.getWrittenCount();
}
