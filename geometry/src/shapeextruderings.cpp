// The vertex blocks of ShapeExtrude: rings of the outline laid along the path,
// then the two caps. Runs on worker threads: plain memory writes only.
#include "shapeextrude.h"

#include "math/matrix3.h"
#include "pathframe.h"

#include <cmath>

namespace
{
// A path point the functor could not give (not finite) repeats the previous one.
Vector3<float> finiteOr(const Vector3<float>& point, const Vector3<float>& previous)
{
    // One bad evaluation takes the caller's previous point instead of spreading non-finite values
    // into the ring.
    return isFinite(point) ? point : previous;
}

// Used for the scale the functor writes back.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Fallback for the first path point and for a normal that vanishes.
const Vector3<float> ORIGIN(0.0f, 0.0f, 0.0f);
}

// The outline is laid into a frame carried by nextPathFrame, so the rings keep their binormal
// instead of twisting; the functor gives each ring's centre and the outline's scale.
void ShapeExtrude::createVertices(int outlineIndex, ShapeFunctor* func, float start, float end, SurfaceVertex* out,
                                  const ShapeExtrudeInfo& info)
{
    const std::vector<OutlineVertex>& outline = m_outlines[outlineIndex];
    std::vector<SurfaceVertex>& caps = m_caps[outlineIndex];
    const unsigned int points = static_cast<unsigned int>(outline.size());
    const unsigned int rings = info.ringCount;

    // The last ring lies one step short of the end.
    float step = (end - start) / static_cast<float>(rings);
    float scale = 0.0f;
    // p0 and p1 only seed the frame; scale is overwritten in the ring loop.
    Vector3<float> p0 = finiteOr(func->evaluate(start, scale), ORIGIN);
    Vector3<float> p1 = finiteOr(func->evaluate(start + step, scale), p0);
    // A point one step before the start gives the first ring a tangent.
    Vector3<float> a = p0 * 2.0f - p1;
    PathFrame frame;
    initialPathFrame(a, p0, frame);

    // With points - 1 steps the last outline point gets u = textureScale.x; layout ensures at
    // least 2 points.
    float uStep = m_textureScale.x / static_cast<float>(points - 1);
    SurfaceVertex* vit = out;
    for (unsigned int r = 0; r < rings; ++r)
    {
        float d = static_cast<float>(r) * step;
        scale = 0.0f;
        // A non-finite point falls back to a, the previous centre, and that zero-length segment
        // leaves the frame unchanged in nextPathFrame.
        Vector3<float> b = finiteOr(func->evaluate(start + d, scale), a);
        scale = finiteOr(scale, 0.0f);
        // On ring 0 b is normally p0, so the seed frame is turned along a -> p0.
        nextPathFrame(a, b, frame);
        a = b;
        float v = d * m_textureScale.y;
        for (unsigned int j = 0; j < points; ++j, ++vit)
        {
            const OutlineVertex& point = outline[j];
            float qx = point.position.x * scale;
            float qy = point.position.y * scale;
            vit->position = b + frame.normal * qx + frame.binormal * qy;
            // A normal that vanishes becomes the zero vector.
            vit->normal = normalizedOr(frame.normal * point.normal.x + frame.binormal * point.normal.y, ORIGIN);
            vit->texCoord.set(static_cast<float>(j) * uStep, v);
            // Ring 0 fills cap slots 0 .. P-1 and the last ring slots P .. 2P-1; the tangent
            // stored as cap normal is negated for the front cap in writeCaps.
            if (r == 0 || r == rings - 1)
            {
                SurfaceVertex& cap = caps[(r == 0 ? 0 : points) + j];
                cap.position = vit->position;
                cap.normal = frame.tangent;
                cap.texCoord = point.position * m_capTextureScale;
            }
        }
    }
    writeCaps(outlineIndex, out, info);
}

void ShapeExtrude::createVerticesWithOrientedShape(int outlineIndex, ShapeFunctor* func, float start, float end,
                                                   SurfaceVertex* out, const ShapeExtrudeInfo& info)
{
    const std::vector<OutlineVertex>& outline = m_outlines[outlineIndex];
    std::vector<SurfaceVertex>& caps = m_caps[outlineIndex];
    const unsigned int points = static_cast<unsigned int>(outline.size());
    const unsigned int rings = info.ringCount;

    // The last ring lies exactly at the end.
    float step = (end - start) / static_cast<float>(rings - 1);
    float uStep = m_textureScale.x / static_cast<float>(points - 1);
    // Before the first finite point the origin stands in.
    Vector3<float> previous = ORIGIN;
    SurfaceVertex* vit = out;
    for (unsigned int r = 0; r < rings; ++r)
    {
        float d = static_cast<float>(r) * step;
        Vector3<float> angles(0.0f, 0.0f, 0.0f);
        float scale = 0.0f;
        Vector3<float> x = finiteOr(func->evaluate(start + d, angles, scale), previous);
        previous = x;
        if (!isFinite(angles))
            angles.set(0.0f, 0.0f, 0.0f);
        scale = finiteOr(scale, 0.0f);
        Matrix3<float> m;
        // The cap faces along the rotated local Y axis, across the outline's XZ plane.
        fromEulerAngles(m, angles);
        Vector3<float> capNormal = transformVector(m, Vector3<float>(0.0f, 1.0f, 0.0f));
        float v = d * m_textureScale.y;
        // Visited backwards: ring vertex k holds outline point P - 1 - k.
        for (unsigned int k = 0; k < points; ++k, ++vit)
        {
            unsigned int j = points - 1 - k;
            const OutlineVertex& point = outline[j];
            // The outline lies in the local XZ plane.
            Vector3<float> local(point.position.x * scale, 0.0f, point.position.y * scale);
            vit->position = transformVector(m, local) + x;
            vit->normal = transformVector(m, Vector3<float>(point.normal.x, 0.0f, point.normal.y));
            vit->texCoord.set(static_cast<float>(j) * uStep, v);
            if (r == 0 || r == rings - 1)
            {
                // Cap slots follow ring order k, not outline order j, so writeCaps sees each rim
                // as the ring holds it.
                SurfaceVertex& cap = caps[(r == 0 ? 0 : points) + k];
                cap.position = vit->position;
                cap.normal = capNormal;
                cap.texCoord = point.position * m_capTextureScale;
            }
        }
    }
    writeCaps(outlineIndex, out, info);
}

// Both caps are flat fans: each rim copies the stored ring vertices, and its centre is their
// average position and texture coordinate.
void ShapeExtrude::writeCaps(int outlineIndex, SurfaceVertex* out, const ShapeExtrudeInfo& info)
{
    const std::vector<SurfaceVertex>& caps = m_caps[outlineIndex];
    const unsigned int points = static_cast<unsigned int>(m_outlines[outlineIndex].size());
    const float inverseCount = 1.0f / static_cast<float>(points);

    // Front cap: the first ring's rim in reverse order, facing back along the path.
    SurfaceVertex* vit = out + info.frontCapBase;
    Vector3<float> positionSum(0.0f, 0.0f, 0.0f);
    Vector2<float> texSum(0.0f, 0.0f);
    for (unsigned int n = 0; n < points; ++n, ++vit)
    {
        // The rim is taken in reverse with negated normals so the front cap faces back along the
        // path.
        const SurfaceVertex& cap = caps[points - 1 - n];
        vit->position = cap.position;
        vit->normal = cap.normal * -1.0f;
        vit->texCoord = cap.texCoord;
        positionSum += cap.position;
        texSum += cap.texCoord;
    }
    vit->position = positionSum * inverseCount;
    // The centre takes the negated normal of cap slot 0, like the rim.
    vit->normal = caps[0].normal * -1.0f;
    vit->texCoord = texSum * inverseCount;

    // Back cap: the last ring's rim in order, facing forward.
    vit = out + info.backCapBase;
    positionSum.set(0.0f, 0.0f, 0.0f);
    texSum.set(0.0f, 0.0f);
    for (unsigned int n = points; n < 2 * points; ++n, ++vit)
    {
        const SurfaceVertex& cap = caps[n];
        *vit = cap;
        positionSum += cap.position;
        texSum += cap.texCoord;
    }
    vit->position = positionSum * inverseCount;
    // The back centre takes the normal of the first back rim vertex.
    vit->normal = caps[points].normal;
    vit->texCoord = texSum * inverseCount;
}
