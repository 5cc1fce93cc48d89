/*
 * Each apply reads the caller's variable through the stored pointer and passes it to the Program
 * setter along with the stored location, count and transpose flag; the block state instead binds
 * its buffer's current range to its block index.
 */
#include "scenegraph/uniformstate.h"

#include "rend/program.h"
#include "rend/uniformbuffer.h"

UniformState::~UniformState() {}

void FloatUniformState::apply(Reference<Program>& program) { program->setUniform1f(m_location, *m_value); }

void FloatArrayUniformState::apply(Reference<Program>& program)
{
    program->setUniform1fv(m_location, m_count, m_values);
}

void Vector2fUniformState::apply(Reference<Program>& program)
{
    // The address of the first component is passed, so the count vectors are read as consecutive
    // floats.
    program->setUniform2fv(m_location, m_count, &m_values->x);
}

void Vector3fUniformState::apply(Reference<Program>& program)
{
    program->setUniform3fv(m_location, m_count, &m_values->x);
}

void Vector4fUniformState::apply(Reference<Program>& program)
{
    program->setUniform4fv(m_location, m_count, &m_values->x);
}

void Matrix3fUniformState::apply(Reference<Program>& program)
{
    program->setUniformMatrix3fv(m_location, m_count, m_transpose, m_values->m);
}

void Matrix4fUniformState::apply(Reference<Program>& program)
{
    program->setUniformMatrix4fv(m_location, m_count, m_transpose, m_values->m);
}

UniformBlockState::UniformBlockState(int blockIndex, const Reference<UniformBuffer>& buffer)
    : UniformState(-1), m_buffer(buffer), m_blockIndex(blockIndex)
{
}

UniformBlockState::~UniformBlockState() { m_buffer = nullptr; }

void UniformBlockState::apply(Reference<Program>&)
{
    // Offset and size are fetched at every apply, so a buffer that moves its current block between
    // draws is bound at the new range; the program argument is not used.
    int offset = 0;
    int size = 0;
    m_buffer->getCurrentBlockRange(offset, size);
    m_buffer->bindRange(static_cast<unsigned>(m_blockIndex), static_cast<size_t>(offset), static_cast<size_t>(size));
}
