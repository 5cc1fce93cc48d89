/*
 * A two-component value type with in-place add and scale, component-wise arithmetic operators, a
 * length and in-place normalisation.
 */
#pragma once

#include "core/assert.h"

#include <cmath>

// Two-component vector: outline points, texture coordinates, 2D parameters.
// The default constructor leaves the components unset.
template <typename T>
class Vector2
{
public:
    T x, y;

    Vector2() = default;
    Vector2(T x_, T y_) : x(x_), y(y_) {}

    void set(T x_, T y_)
    {
        x = x_;
        y = y_;
    }

    Vector2& operator+=(const Vector2& v)
    {
        // Using the same object as the operand (v += v) is reported through assertionFailed.
        if (this == &v)
            assertionFailed(__FILE__, "Vector2<float>::operator +=", __LINE__, "this != &v", true);
        x += v.x;
        y += v.y;
        return *this;
    }

    Vector2& operator*=(T k)
    {
        x *= k;
        y *= k;
        return *this;
    }

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator*(T k) const { return Vector2(x * k, y * k); }
    // Component-wise product.
    Vector2 operator*(const Vector2& v) const { return Vector2(x * v.x, y * v.y); }

    T length() const { return std::sqrt(x * x + y * y); }

    // No guard against zero length.
    void normalize()
    {
        // k is 1 / length. For example, (3, 4) has length 5 and k = 0.2, giving (0.6, 0.8).
        T k = T(1) / length();
        x *= k;
        y *= k;
    }
};
