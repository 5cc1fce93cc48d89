/*
 * Builds the shared plumbing of transform-feedback effects. createForPrograms looks up two
 * programs and checks the capture program's input slots with hasSemanticAttributeSlots. It then
 * calls create, which makes two point buffers, a vertex array object for each, and a
 * primitives-written query. Both create functions call release first, so a failure keeps nothing.
 * After a capture, which beginCapturePass and endCapturePass bracket, getWrittenCount reads the
 * query.
 */
#include "feedback/feedbackbuffers.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/programregistry.h"
#include "rend/vertexsemantic.h"

#include <limits>

bool hasSemanticAttributeSlots(const Program& program)
{
    for (const auto& entry : program.getAttributes())
    {
        // Built-in inputs (the vertex number) are fed by the pipeline, not by
        // the arrays; the driver may still reflect them, at no location.
        if (entry.first.compare(0, 3, "gl_") == 0 || entry.second.location < 0)
            continue;
        bool placed = false;
        // An input passes only if some semantic s in VS_POSITION up to, but not including,
        // VS_UNKNOWN has this input's name and also has location s.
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
    // getByteSize returns an int, so capacity * 32 must fit in one. The limit is 2147483647 / 32 =
    // 67108863 points.
    if (capacity == 0 || program == nullptr ||
        capacity > unsigned(std::numeric_limits<int>::max() / FEEDBACK_POINT_SIZE))
        return false;
    // Set before the loop, because getByteSize below reads it.
    m_capacity = capacity;
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    for (int i = 0; i < 2; ++i)
    {
        Reference<VertexBuffer> buffer(new VertexBuffer());
        if (!buffer->create())
        {
            // This drops the buffer made on an earlier pass and resets the capacity to 0.
            release();
            return false;
        }
        buffer->setStride(FEEDBACK_POINT_SIZE);
        buffer->addAttribute(VS_POSITION, 0, 4);
        buffer->addAttribute(VS_NORMAL, 16, 4);
        buffer->bind();
        // Null data reserves the storage without filling it; feedback writes it later.
        buffer->bufferData(getByteSize(), nullptr, BU_DYNAMIC_DRAW);
        buffer->unbind();
        m_buffers[i] = buffer;
        m_vertexArrayObjects[i] = builder.buildVertexArrayObject(buffer);
    }
    m_query = new Query(Query::QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    m_query->create();
    return true;
}

bool FeedbackBuffers::createForPrograms(const char* owner, const char* pointName, unsigned capacity,
                                        const char* captureName, const char* arraysName, Reference<Program>& capture,
                                        Reference<Program>& arrays)
{
    release();
    if (capacity == 0)
        return false;
    Logger* logger = Logger::getInstance();
    Reference<Program> captureProgram = ProgramRegistry::get(captureName);
    Reference<Program> arraysProgram = ProgramRegistry::get(arraysName);
    if (captureProgram == nullptr || arraysProgram == nullptr)
    {
        // When both programs are missing, only the capture program is named.
        logger->logf("%s: program %s is not registered", owner, captureProgram == nullptr ? captureName : arraysName);
        return false;
    }
    if (!hasSemanticAttributeSlots(*captureProgram))
    {
        logger->logf("%s: %s must keep its vertex inputs at their semantics' locations", owner, captureName);
        return false;
    }
    if (!create(capacity, arraysProgram))
    {
        logger->logf("%s: unable to create buffers for %u %s", owner, capacity, pointName);
        return false;
    }
    // The outputs are assigned only on success, so a caller's references stay as they were after a
    // failure.
    capture = captureProgram;
    arrays = arraysProgram;
    return true;
}

unsigned FeedbackBuffers::getWrittenCount() const
{
    unsigned written = m_query->getResult();
    QV_ASSERT(written <= m_capacity);
    // The count is clamped: a result of 300 with a capacity of 256 gives 256, and the assert flags
    // it.
    return written < m_capacity ? written : m_capacity;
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

void beginCapturePass(Device& device, const Reference<Program>& program, const Reference<UniformsNode>& uniforms)
{
    device.disableRasterization();
    device.setProgram(program);
    if (uniforms != nullptr)
        uniforms->applyUniformStates();
}

void endCapturePass(Device& device, const Reference<Query>& query)
{
    device.setVertexArrayObject(Reference<VertexArrayObject>());
    // A null query means feedback never began, so there is nothing to end.
    if (query != nullptr)
        device.endTransformFeedback(query);
    device.enableRasterization();
}
