#pragma once

#include "core/reference.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/query.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/uniformsnode.h"

// The record that transform-feedback effects capture per point: two
// four-float outputs, interleaved, 32 bytes (POSITION at 0, NORMAL at 16).
const int FEEDBACK_POINT_SIZE = 32;

// True when every vertex input of the program fed from vertex arrays is
// named after a vertex semantic and sits at that semantic's location;
// built-in inputs such as gl_VertexID are not looked at. Only then can the program
// draw vertex arrays that were built for another program (capture passes under
// an override program, points drawn by a program other than the one the
// arrays were built for): locations are per program otherwise.
bool hasSemanticAttributeSlots(const Program& program);

// Two point buffers of one capacity for ping-pong capture, each with a vertex
// array object built for one program, and the query that counts what a
// capture wrote.
class FeedbackBuffers
{
public:
    FeedbackBuffers();
    ~FeedbackBuffers();

    // False (with nothing kept) for a capacity of 0, a null program or a buffer
    // that cannot be made.
    bool create(unsigned capacity, const Reference<Program>& program);
    // Looks up an effect's two programs and creates the buffers with arrays
    // built for the second. The capture program draws the scene's arrays, so
    // its inputs must sit at their semantics' slots. False, with a log line
    // that starts with owner (pointName names what the buffers hold), for a
    // missing program, a misplaced capture program or buffers that cannot be
    // made; silently for a capacity of 0. Nothing is kept on failure.
    bool createForPrograms(const char* owner, const char* pointName, unsigned capacity, const char* captureName,
                           const char* arraysName, Reference<Program>& capture, Reference<Program>& arrays);
    void release();

    // What the last capture wrote by the query (waits for it), never more
    // than the capacity.
    unsigned getWrittenCount() const;

    unsigned getCapacity() const { return m_capacity; }
    int getByteSize() const { return static_cast<int>(m_capacity) * FEEDBACK_POINT_SIZE; }
    const Reference<VertexBuffer>& getBuffer(int i) const { return m_buffers[i]; }
    Reference<VertexArrayObject>& getVertexArrayObject(int i) { return m_vertexArrayObjects[i]; }
    const Reference<Query>& getQuery() const { return m_query; }

private:
    unsigned m_capacity;
    Reference<VertexBuffer> m_buffers[2];
    Reference<VertexArrayObject> m_vertexArrayObjects[2];
    Reference<Query> m_query;
};

// Starts a capture pass: rasterisation off, the program bound with its
// uniforms (when given) applied. The caller then begins transform feedback.
void beginCapturePass(Device& device, const Reference<Program>& program, const Reference<UniformsNode>& uniforms);

// Ends a capture pass: no vertex arrays bound, feedback ended on the query
// (null when the pass began none) and rasterisation back on.
void endCapturePass(Device& device, const Reference<Query>& query);
