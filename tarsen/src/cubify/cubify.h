#pragma once

#include "feedback/feedbackbuffers.h"

#include "core/object.h"
#include "core/reference.h"
#include "rend/device.h"
#include "scenegraph/uniformsnode.h"

// Turns geometry into points on the graphics processor: a capture pass draws
// meshes through a capture program ("cubify/geometry") whose points are
// written by transform feedback into one of two buffers; "cubify/draw" then
// draws them back (as cubes). Each capture writes the buffer that was not
// current and makes it current; only the count of points comes back.
class Cubify : public Object
{
public:
    Cubify();
    ~Cubify() override;

    // False, with a log line, for a capacity of 0, a missing program, or a
    // capture program whose inputs are not at their semantics' slots (it
    // draws the scene's arrays, built for other programs); nothing is kept then.
    bool initiate(unsigned maxParticleCount);
    void terminate();

    // A capture pass into the other buffer: rasterisation off, the program
    // bound with its uniforms applied, feedback running. Between the two the
    // caller draws what to capture with program switching turned off.
    void beginGeometry(const Reference<Device>& device, const Reference<Program>& program,
                       const Reference<UniformsNode>& uniforms);
    void endGeometry();
    // The number of points the last capture wrote (waits for it).
    void fetchQueryResults();

    unsigned getParticleCount() const { return m_particleCount; }
    unsigned getMaxParticleCount() const { return m_buffers.getCapacity(); }
    void resetParticleCount() { m_particleCount = 0; }
    int getCurrent() const { return m_current; }
    // The arrays of the current buffer, built for "cubify/draw".
    Reference<VertexArrayObject>& getVertexArrayObject() { return m_buffers.getVertexArrayObject(m_current); }
    const Reference<VertexBuffer>& getVertexBuffer() const { return m_buffers.getBuffer(m_current); }
    const Reference<Program>& getDrawProgram() const { return m_drawProgram; }

private:
    Reference<Program> m_geometryProgram;
    Reference<Program> m_drawProgram;
    Reference<Device> m_device;
    FeedbackBuffers m_buffers;
    unsigned m_particleCount;
    int m_current;
    bool m_capturing;
};
