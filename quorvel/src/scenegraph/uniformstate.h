#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/matrix3.h"
#include "math/matrix4.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

class Program;
class UniformBuffer;

// One uniform bound to a live variable: the value is read through the pointer
// each time the state is applied, so its owner only writes the variable.
// Uploads go to the program current on the device; the program argument only
// names it.
class UniformState : public Object
{
public:
    explicit UniformState(int location) : m_location(location) {}
    ~UniformState() override;

    virtual void apply(Reference<Program>& program) = 0;
    // Uniform location in its program; -1 for a uniform block.
    int getLocation() const { return m_location; }

protected:
    int m_location;
};

class FloatUniformState : public UniformState
{
public:
    FloatUniformState(int location, const float* value) : UniformState(location), m_value(value) {}
    void apply(Reference<Program>& program) override;

private:
    const float* m_value;
};

class FloatArrayUniformState : public UniformState
{
public:
    FloatArrayUniformState(int location, int count, const float* values)
        : UniformState(location), m_count(count), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    const float* m_values;
};

class Vector2fUniformState : public UniformState
{
public:
    Vector2fUniformState(int location, int count, const Vector2<float>* values)
        : UniformState(location), m_count(count), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    const Vector2<float>* m_values;
};

class Vector3fUniformState : public UniformState
{
public:
    Vector3fUniformState(int location, int count, const Vector3<float>* values)
        : UniformState(location), m_count(count), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    const Vector3<float>* m_values;
};

class Vector4fUniformState : public UniformState
{
public:
    Vector4fUniformState(int location, int count, const Vector4<float>* values)
        : UniformState(location), m_count(count), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    const Vector4<float>* m_values;
};

class Matrix3fUniformState : public UniformState
{
public:
    Matrix3fUniformState(int location, int count, bool transpose, const Matrix3<float>* values)
        : UniformState(location), m_count(count), m_transpose(transpose), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    bool m_transpose;
    const Matrix3<float>* m_values;
};

class Matrix4fUniformState : public UniformState
{
public:
    Matrix4fUniformState(int location, int count, bool transpose, const Matrix4<float>* values)
        : UniformState(location), m_count(count), m_transpose(transpose), m_values(values)
    {
    }
    void apply(Reference<Program>& program) override;

private:
    int m_count;
    bool m_transpose;
    const Matrix4<float>* m_values;
};

// Binds the current block of a uniform buffer to a program's block binding point.
class UniformBlockState : public UniformState
{
public:
    UniformBlockState(int blockIndex, const Reference<UniformBuffer>& buffer);
    ~UniformBlockState() override;
    void apply(Reference<Program>& program) override;

private:
    Reference<UniformBuffer> m_buffer;
    int m_blockIndex;
};
