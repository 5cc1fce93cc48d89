#pragma once

#include "core/object.h"
#include "math/matrix4.h"
#include "math/plane.h"
#include "math/vector3.h"

// What a segment query found: up to two points on the line through the
// segment, in order along it. Each query fills the caller's own record, so
// several threads may query one shape at the same time.
struct Contacts
{
    Vector3<float> points[2];
    int count = 0;
};

// A collision shape that answers whether the segment from a particle's
// previous position to its new one enters it, and where.
class Intersector : public Object
{
public:
    ~Intersector() override;

    // True when the segment meets the shape; contacts then holds the points.
    // What a segment of zero length meets is up to the shape (a box or a
    // sphere: nothing; a plane, which looks only at the end: the half-space
    // below it). The shape is only read.
    virtual bool intersect(const Vector3<float>& from, const Vector3<float>& to, Contacts& contacts) const = 0;
};

// The half-space below a plane whose (a, b, c) is a unit normal. Only the
// segment's end counts, whatever its start and length: below the plane it is
// pushed to its foot on the plane.
class PlaneIntersector : public Intersector
{
public:
    explicit PlaneIntersector(const Plane<float>& plane);
    bool intersect(const Vector3<float>& from, const Vector3<float>& to, Contacts& contacts) const override;

    const Plane<float>& getPlane() const { return m_plane; }

private:
    Plane<float> m_plane;
};

// An oriented box: a centre, half sizes along three unit axes. Entry and exit
// points are given; the exit may lie beyond the segment's end, and a segment
// starting inside enters at its start.
class BoxIntersector : public Intersector
{
public:
    // At the origin, with no size and the world axes.
    BoxIntersector();
    BoxIntersector(const Vector3<float>& centre, const Vector3<float>& halfExtents);
    bool intersect(const Vector3<float>& from, const Vector3<float>& to, Contacts& contacts) const override;

    void setCentre(const Vector3<float>& centre) { m_centre = centre; }
    void setHalfExtents(const Vector3<float>& halfExtents) { m_halfExtents = halfExtents; }
    void setAxes(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z);
    // Axis i becomes row i of the matrix's upper-left 3 x 3 block, as it stands.
    void setOrientation(const Matrix4<float>& m);

    const Vector3<float>& getCentre() const { return m_centre; }
    const Vector3<float>& getHalfExtents() const { return m_halfExtents; }
    const Vector3<float>& getAxis(int i) const { return m_axes[i]; }

private:
    // Separating-axis test of the segment against the box.
    bool testSegment(const Vector3<float>& from, const Vector3<float>& to) const;

    Vector3<float> m_centre;
    Vector3<float> m_halfExtents;
    Vector3<float> m_axes[3];
};

// A sphere: a segment crossing its surface once gives that point; one passing
// through gives both; one that stays inside, or misses, gives none.
class SphereIntersector : public Intersector
{
public:
    SphereIntersector(const Vector3<float>& centre, float radius);
    bool intersect(const Vector3<float>& from, const Vector3<float>& to, Contacts& contacts) const override;

    const Vector3<float>& getCentre() const { return m_centre; }
    float getRadius() const { return m_radius; }

private:
    Vector3<float> m_centre;
    float m_radius;
};
