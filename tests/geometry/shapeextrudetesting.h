#pragma once

// Path functors and outlines shared by the swept-mesh tests.

#include "shapeextrude.h"

#include <cmath>
#include <functional>
#include <vector>

namespace shapetesting
{
// A path given by a function of t; scale and angles constant unless given.
struct PathFunctor : ShapeFunctor
{
    PathFunctor(std::function<Vector3<float>(float)> point, float scale = 1.0f)
        : m_point(point), m_scale(scale), m_angles(0.0f, 0.0f, 0.0f)
    {
    }
    Vector3<float> evaluate(float t, Vector3<float>& angles, float& scale) override
    {
        angles = m_angles;
        scale = m_scale;
        return m_point(t);
    }
    Vector3<float> evaluate(float t, float& scale) override
    {
        scale = m_scale;
        return m_point(t);
    }
    std::function<Vector3<float>(float)> m_point;
    float m_scale;
    Vector3<float> m_angles;
};

inline PathFunctor* line(const Vector3<float>& origin, const Vector3<float>& direction, float scale = 1.0f)
{
    return new PathFunctor([origin, direction](float t) { return origin + direction * t; }, scale);
}

// A square of half-size h centred on the outline origin, normals pointing out
// from its corners.
inline void addSquare(ShapeExtrude& extrude, float h = 0.5f)
{
    const float k = 0.70710678f;
    extrude.beginShape();
    extrude.addPointToShape(Vector2<float>(h, h), Vector2<float>(k, k));
    extrude.addPointToShape(Vector2<float>(-h, h), Vector2<float>(-k, k));
    extrude.addPointToShape(Vector2<float>(-h, -h), Vector2<float>(-k, -k));
    extrude.addPointToShape(Vector2<float>(h, -h), Vector2<float>(k, -k));
    extrude.endShape();
}

// A regular polygon of n points on the unit circle.
inline void addCircle(ShapeExtrude& extrude, int n, float radius = 1.0f)
{
    extrude.beginShape();
    for (int i = 0; i < n; ++i)
    {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        extrude.addPointToShape(Vector2<float>(radius * std::cos(a), radius * std::sin(a)),
                                Vector2<float>(std::cos(a), std::sin(a)));
    }
    extrude.endShape();
}

inline bool finite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool finite(const ShapeExtrude::SurfaceVertex& v)
{
    return finite(v.position) && finite(v.normal) && std::isfinite(v.texCoord.x) && std::isfinite(v.texCoord.y);
}

// The vertices of every path at time, through the CPU writer.
inline std::vector<ShapeExtrude::SurfaceVertex> sweep(ShapeExtrude& extrude, float time)
{
    std::vector<ShapeExtrude::SurfaceVertex> vertices(extrude.getVertexCount());
    extrude.writeVertices(vertices.data(), vertices.data() + vertices.size(), time);
    return vertices;
}
}
