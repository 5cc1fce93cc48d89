/*
 * Makes two dynamic point buffers of one capacity, each with a vertex array for one program, plus
 * a primitives-written query, for ping-pong transform-feedback capture. create first releases
 * whatever was held, and release drops every reference; the destructor calls release too.
 */
#include "internal/feedbackbuffers.h"

#include "rend/vertexsemantic.h"

#include <limits>

bool hasSemanticAttributeSlots(const Program& program)
{
    for (const auto& entry : program.getAttributes())
    {
        // An attribute passes when some semantic from VS_POSITION up to VS_UNKNOWN matches both
        // its name and its location. One miss fails the whole program, and a program with no
        // attributes passes.
        bool placed = false;
        for (int s = VS_POSITION; s < VS_UNKNOWN && !placed; ++s)
            placed = entry.first == getVertexSemanticName(VertexSemantic(s)) && entry.second.location == s;
        if (!placed)
            return false;
    }
    return true;
}

FeedbackBuffers::FeedbackBuffers() : m_capacity(0) {}

FeedbackBuffers::~FeedbackBuffers()
{
    release();
}

bool FeedbackBuffers::create(unsigned capacity, const Reference<Program>& program)
{
    release();
    // The cap keeps getByteSize within int: capacity times 32 must not exceed the int maximum, so
    // 67108863 points is the largest accepted.
    if (capacity == 0 || program == nullptr ||
        capacity > unsigned(std::numeric_limits<int>::max() / FEEDBACK_POINT_SIZE))
        return false;
    // This is set before the loop because getByteSize, which sizes each buffer's storage below,
    // reads it.
    m_capacity = capacity;
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    for (int i = 0; i < 2; ++i)
    {
        Reference<VertexBuffer> buffer(new VertexBuffer());
        if (!buffer->create())
        {
            // This also drops the buffer made in an earlier pass, so a failure keeps nothing.
            release();
            return false;
        }
        buffer->setStride(FEEDBACK_POINT_SIZE);
        buffer->addAttribute(VS_POSITION, 0, 4);
        buffer->addAttribute(VS_NORMAL, 16, 4);
        buffer->bind();
        buffer->bufferData(getByteSize(), nullptr, BU_DYNAMIC_DRAW);
        buffer->unbind();
        m_buffers[i] = buffer;
        m_vertexArrayObjects[i] = builder.buildVertexArrayObject(buffer);
    }
    m_query = new Query(Query::QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    m_query->create();
    return true;
}

void FeedbackBuffers::release()
{
    for (int i = 0; i < 2; ++i)
    {
        m_vertexArrayObjects[i] = nullptr;
        m_buffers[i] = nullptr;
    }
    m_query = nullptr;
    m_capacity = 0;
}
