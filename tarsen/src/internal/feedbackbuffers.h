#pragma once

#include "core/reference.h"
#include "rend/program.h"
#include "rend/query.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"

// The record that transform-feedback effects capture per point: two
// four-float outputs, interleaved, 32 bytes (POSITION at 0, NORMAL at 16).
const int FEEDBACK_POINT_SIZE = 32;

// True when every vertex input of the program is named after a vertex
// semantic and sits at that semantic's location. Only then can the program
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
    void release();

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
