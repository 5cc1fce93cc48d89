/*
 * A UniformsNode keeps an ordered list of uniform states and applies each one to its program when
 * the draw walk reaches it; the builder resolves uniform names against its program and appends
 * states to its current node. Call setProgram before mapping, since it creates the node and every
 * mapUniform needs both a program and a node. The states read through the caller's pointers at
 * each apply, so those variables must outlive the node.
 */
#include "scenegraph/uniformsnode.h"

#include "core/assert.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/uniformbuffer.h"

UniformsNode::UniformsNode(const Reference<Program>& program) : m_program(program) {}

UniformsNode::~UniformsNode()
{
    m_program = nullptr;
    m_uniformStates.clear();
}

void UniformsNode::addUniformState(const Reference<UniformState>& state)
{
    // A null state is reported but still stored; applyUniformStates skips it.
    QV_ASSERT(state != 0);
    m_uniformStates.push_back(state);
}

void UniformsNode::pushState(StateSet* states)
{
    if (states->getDevice()->getProgramsEnabled())
        applyUniformStates();
}

// Nothing to undo: the uploaded values stay in the program until something uploads again.
void UniformsNode::popState(StateSet*) {}

void UniformsNode::applyUniformStates()
{
    // States upload in the order they were added.
    for (Reference<UniformState>& state : m_uniformStates)
    {
        if (state != nullptr)
            state->apply(m_program);
    }
}

// The checks of every mapUniform form report under the public operation's name.
#define QV_MAP_ASSERT(expression)                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(expression))                                                                                             \
            assertionFailed(__FILE__, "UniformsNodeBuilder::mapUniform", __LINE__, #expression, true);                 \
    } while (0)

UniformsNodeBuilder::UniformsNodeBuilder() {}

UniformsNodeBuilder::~UniformsNodeBuilder()
{
    m_program = nullptr;
    m_uniformsNode = nullptr;
}

void UniformsNodeBuilder::setProgram(const Reference<Program>& program)
{
    m_program = program;
    createUniformsNode();
}

// Called before any setProgram, this builds a node with a null program, and resolve then refuses
// every mapping.
void UniformsNodeBuilder::createUniformsNode() { m_uniformsNode = new UniformsNode(m_program); }

// The checks report under mapUniform's name, and the same conditions are then tested again, so a
// bad call returns -1 instead of reaching the lookup.
int UniformsNodeBuilder::resolve(const std::string& name, int count, const void* values)
{
    QV_MAP_ASSERT(!name.empty());
    QV_MAP_ASSERT(values != 0);
    QV_MAP_ASSERT(count > 0);
    // Without a program there is no node to fill and nothing to look up.
    if (!m_program || !m_uniformsNode || values == nullptr || count <= 0)
        return -1;
    // A negative location is reported and passed up, so the caller adds nothing.
    const int index = m_program->getUniformLocation(name);
    QV_MAP_ASSERT(index > -1);
    return index;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, const float* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    // A count of 1 makes a single-value state that reads *values; a count of 3 makes an array
    // state that uploads three floats from values. Zero and negative counts were already rejected
    // by resolve.
    if (count < 2)
        m_uniformsNode->addUniformState(new FloatUniformState(location, values));
    else
        m_uniformsNode->addUniformState(new FloatArrayUniformState(location, count, values));
    return true;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, const Vector2<float>* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    // The count vectors are read from values at each apply, not copied here.
    m_uniformsNode->addUniformState(new Vector2fUniformState(location, count, values));
    return true;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, const Vector3<float>* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    m_uniformsNode->addUniformState(new Vector3fUniformState(location, count, values));
    return true;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, const Vector4<float>* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    m_uniformsNode->addUniformState(new Vector4fUniformState(location, count, values));
    return true;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, bool transpose, const Matrix3<float>* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    m_uniformsNode->addUniformState(new Matrix3fUniformState(location, count, transpose, values));
    return true;
}

bool UniformsNodeBuilder::mapUniform(const std::string& name, int count, bool transpose, const Matrix4<float>* values)
{
    const int location = resolve(name, count, values);
    if (location < 0)
        return false;
    m_uniformsNode->addUniformState(new Matrix4fUniformState(location, count, transpose, values));
    return true;
}

// Blocks have no location, so resolve is not used; a block the program lacks gives false without a
// report.
bool UniformsNodeBuilder::mapUniform(const std::string& name, const Reference<UniformBuffer>& uniformBufferBlock)
{
    QV_MAP_ASSERT(!name.empty());
    QV_MAP_ASSERT(uniformBufferBlock != 0);
    if (!m_program || !m_uniformsNode || !uniformBufferBlock)
        return false;
    if (!m_program->haveUniformBlock(name))
        return false;
    const UniformBlock& block = m_program->getUniformBlock(name);
    // The buffer's block must cover the program's block: a 48-byte buffer for a 64-byte block is
    // reported and refused.
    QV_MAP_ASSERT(uniformBufferBlock->getBlockSize() >= block.size);
    if (uniformBufferBlock->getBlockSize() < block.size)
        return false;
    m_uniformsNode->addUniformState(new UniformBlockState(static_cast<int>(block.index), uniformBufferBlock));
    return true;
}
