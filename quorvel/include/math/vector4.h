#pragma once

// Four-component vector: colours with alpha and shader parameter vectors.
// The default constructor leaves the components unset.
template <typename T>
class Vector4
{
public:
    T x, y, z, w;

    Vector4() = default;
    Vector4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
};
