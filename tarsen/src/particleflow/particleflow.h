#pragma once

#include "feedback/feedbackbuffers.h"

#include "core/object.h"
#include "core/reference.h"
#include "rend/device.h"
#include "scenegraph/uniformsnode.h"

// A population of particles that lives on the graphics processor in two
// alternating buffers. Each frame the update pass runs the live particles
// through an update program ("xform/update") into the other buffer (what the
// program does not emit dies), and the emission pass appends the particles an
// emission program ("xform/geometry") makes from emitter geometry behind the
// survivors. Queries count what was written; the count never exceeds the
// capacity.
class ParticleFlow : public Object
{
public:
    ParticleFlow();
    ~ParticleFlow() override;

    // False, with a log line, for a capacity of 0, a missing program, or an
    // emission program whose inputs are not at their semantics' slots (it
    // draws the scene's arrays, built for other programs); nothing is kept then.
    bool initiate(unsigned maxParticleCount);
    void terminate();

    // Per frame, in this order: the update pass; the emission pass (begin,
    // the caller draws the emitters with program switching off, end); later
    // addEmitted. Rasterisation stays off from the update pass to endGeometry.
    void updateParticleFlow(const Reference<Device>& device, const Reference<Program>& program,
                            const Reference<UniformsNode>& uniforms);
    void beginGeometry(const Reference<Device>& device, const Reference<Program>& program,
                       const Reference<UniformsNode>& uniforms);
    void endGeometry();
    // Adds what the emission pass wrote to the live count and returns it. With
    // the buffer full the emission pass writes and adds nothing.
    unsigned addEmitted();

    unsigned getParticleCount() const { return m_particleCount; }
    unsigned getMaxParticleCount() const { return m_buffers.getCapacity(); }
    int getCurrent() const { return m_current; }
    // The arrays of the buffer holding the live particles, built for "xform/update".
    Reference<VertexArrayObject>& getVertexArrayObject() { return m_buffers.getVertexArrayObject(m_current); }
    const Reference<VertexBuffer>& getVertexBuffer() const { return m_buffers.getBuffer(m_current); }
    // Buffer 0 or 1, whichever is current.
    const Reference<VertexBuffer>& getVertexBuffer(int index) const { return m_buffers.getBuffer(index); }
    // True when the program may draw the flow's arrays: its inputs sit where
    // the arrays feed them.
    static bool canDrawWith(const Reference<Program>& program);

private:
    Reference<Program> m_geometryProgram;
    Reference<Program> m_updateProgram;
    Reference<Device> m_device;
    FeedbackBuffers m_buffers;
    unsigned m_particleCount;
    int m_current;
    bool m_emitting;
    bool m_capturing;
};
