/*
 * Tests the segment from a particle's previous position to its new one against a plane, an
 * oriented box and a sphere. Each test fills the caller's Contacts. The box and the sphere both
 * recast the segment with describeSegment as a midpoint, a half length e and a unit direction. The
 * box first rejects with a separating-axis test, then finds its entry and exit points by clipping
 * a ray against its three slabs. Every intersect zeroes contacts.count first, so a false result
 * never leaves stale points.
 */
#include "collision/intersectors.h"

#include <cfloat>
#include <cmath>

namespace
{
typedef Vector3<float> V3;

// The segment as its middle, half length and unit direction; false for a
// segment of zero length, whose direction is undefined.
bool describeSegment(const V3& from, const V3& to, V3& mid, float& halfLength, V3& direction)
{
    V3 d = to - from;
    float length = d.length();
    // Written as a negation so that a NaN length is also rejected.
    if (!(length > 0.0f))
        return false;
    mid = (from + to) * 0.5f;
    halfLength = 0.5f * length;
    direction = d * (1.0f / length);
    return true;
}

// Liang-Barsky clip of the parameter range [t0, t1] against one slab side.
bool clip(float denom, float numer, float& t0, float& t1)
{
    // Each call keeps denom * t >= numer. A positive denom can raise t0 to numer / denom, and a
    // negative one can lower t1 to it. The range is rejected once it would be empty. For example,
    // a start at x = -5 moving along +x against a box of half size 1 at the origin gets t0 = 4
    // from one side and t1 = 6 from the other.
    if (denom > 0.0f)
    {
        if (numer > denom * t1)
            return false;
        if (numer > denom * t0)
            t0 = numer / denom;
        return true;
    }
    if (denom < 0.0f)
    {
        if (numer > denom * t0)
            return false;
        if (numer > denom * t1)
            t1 = numer / denom;
        return true;
    }
    // A zero denom means the ray is parallel to this side: the condition then holds for every t or
    // for none, depending only on numer.
    return numer <= 0.0f;
}
}

Intersector::~Intersector() {}

PlaneIntersector::PlaneIntersector(const Plane<float>& plane) : m_plane(plane) {}

bool PlaneIntersector::intersect(const V3& from, const V3& to, Contacts& contacts) const
{
    (void)from;
    contacts.count = 0;
    float d = distance(m_plane, to);
    // A NaN distance also fails this test, so it gives no contact.
    if (!(d < 0.0f))
        return false;
    contacts.points[0] = projectPoint(m_plane, d, to);
    contacts.count = 1;
    return true;
}

BoxIntersector::BoxIntersector() : m_centre(0.0f, 0.0f, 0.0f), m_halfExtents(0.0f, 0.0f, 0.0f)
{
    setAxes(V3(1.0f, 0.0f, 0.0f), V3(0.0f, 1.0f, 0.0f), V3(0.0f, 0.0f, 1.0f));
}

BoxIntersector::BoxIntersector(const V3& centre, const V3& halfExtents) : m_centre(centre), m_halfExtents(halfExtents)
{
    setAxes(V3(1.0f, 0.0f, 0.0f), V3(0.0f, 1.0f, 0.0f), V3(0.0f, 0.0f, 1.0f));
}

void BoxIntersector::setAxes(const V3& x, const V3& y, const V3& z)
{
    m_axes[0] = x;
    m_axes[1] = y;
    m_axes[2] = z;
}

// testSegment and the slab clip both project onto these axes as unit and perpendicular vectors, so
// the block must be a pure rotation.
void BoxIntersector::setOrientation(const Matrix4<float>& m)
{
    for (int i = 0; i < 3; ++i)
        m_axes[i] = V3(m(i, 0), m(i, 1), m(i, 2));
}

bool BoxIntersector::testSegment(const V3& from, const V3& to) const
{
    V3 mid, u;
    float e;
    if (!describeSegment(from, to, mid, e, u))
        return false;
    const V3& h = m_halfExtents;
    V3 d = mid - m_centre;
    float a0 = std::fabs(dot(u, m_axes[0]));
    float a1 = std::fabs(dot(u, m_axes[1]));
    float a2 = std::fabs(dot(u, m_axes[2]));
    // Along a box axis, the segment reaches e * |u . axis| from its midpoint and the box reaches
    // its half size. A gap between the centres larger than the two together separates them.
    if (std::fabs(dot(d, m_axes[0])) > e * a0 + h.x)
        return false;
    if (std::fabs(dot(d, m_axes[1])) > e * a1 + h.y)
        return false;
    if (std::fabs(dot(d, m_axes[2])) > e * a2 + h.z)
        return false;
    // On the three axes u x axis the segment shrinks to a point, so only the box's projected
    // radius is compared.
    V3 c = cross(u, d);
    if (std::fabs(dot(c, m_axes[0])) > h.y * a2 + h.z * a1)
        return false;
    if (std::fabs(dot(c, m_axes[1])) > h.x * a2 + h.z * a0)
        return false;
    if (std::fabs(dot(c, m_axes[2])) > h.x * a1 + h.y * a0)
        return false;
    return true;
}

bool BoxIntersector::intersect(const V3& from, const V3& to, Contacts& contacts) const
{
    contacts.count = 0;
    // This cheap rejection also turns away segments of zero length before u is normalised below.
    if (!testSegment(from, to))
        return false;

    // The ray from `from` along the segment, clipped by the three slabs in box space.
    V3 u = to - from;
    // Because u is normalised, t0 and t1 are distances from `from` along the segment.
    u.normalize();
    V3 p = from - m_centre;
    // s and v are the start point and the direction in box coordinates.
    V3 s(dot(p, m_axes[0]), dot(p, m_axes[1]), dot(p, m_axes[2]));
    V3 v(dot(u, m_axes[0]), dot(u, m_axes[1]), dot(u, m_axes[2]));
    const V3& h = m_halfExtents;
    float t0 = 0.0f;
    float t1 = FLT_MAX;
    bool inside = clip(v.x, -s.x - h.x, t0, t1) && clip(-v.x, s.x - h.x, t0, t1) &&
                  clip(v.y, -s.y - h.y, t0, t1) && clip(-v.y, s.y - h.y, t0, t1) &&
                  clip(v.z, -s.z - h.z, t0, t1) && clip(-v.z, s.z - h.z, t0, t1);
    // Bounds that are both untouched mean every side was parallel and nothing bounded the ray, so
    // no points are reported. A t0 still at 0 with a bounded t1 means `from` is inside the box and
    // is its entry point.
    if (!inside || (t0 == 0.0f && t1 == FLT_MAX))
        return false;
    contacts.points[0] = from + u * t0;
    contacts.count = 1;
    // Equal bounds, as for a ray that grazes an edge, give a single point.
    if (t1 > t0)
    {
        contacts.points[1] = from + u * t1;
        contacts.count = 2;
    }
    return true;
}

SphereIntersector::SphereIntersector(const V3& centre, float radius) : m_centre(centre), m_radius(radius) {}

bool SphereIntersector::intersect(const V3& from, const V3& to, Contacts& contacts) const
{
    contacts.count = 0;
    V3 mid, u;
    float e;
    if (!describeSegment(from, to, mid, e, u))
        return false;
    V3 w = mid - m_centre;
    // Along p = mid + u t, the squared distance minus r squared is t * t + 2 * a1 * t + a0. Its
    // roots are -a1 +/- sqrt(disc), and a negative disc means the whole line misses.
    float a0 = dot(w, w) - m_radius * m_radius;
    float a1 = dot(u, w);
    float disc = a1 * a1 - a0;
    if (disc < 0.0f)
        return false;

    // Signs of the two ends' squared distance from the surface.
    float q0 = e * e + a0;
    float q1 = 2.0f * a1 * e;
    // qm is that value at `from` (t = -e) and qp its value at `to` (t = +e).
    float qm = q0 - q1;
    float qp = q0 + q1;
    float root = std::sqrt(disc);
    // If the ends lie on opposite sides of the surface, or one lies on it, there is one crossing.
    // It is the entry root when `from` is outside and the exit root otherwise. For example, with r
    // = 1 at the origin, from (-2,0,0) and to (0,0,0) give a1 = -1, a0 = 0 and disc = 1, so qm =
    // 3, qp = -1 and t = 0, which is the point (-1,0,0).
    if (qm * qp <= 0.0f)
    {
        float t = qm > 0.0f ? -a1 - root : -a1 + root;
        contacts.points[0] = mid + u * t;
        contacts.count = 1;
        return true;
    }
    // Here both ends are outside, so the segment passes through only if its closest approach, at t
    // = -a1, lies between them. Two ends inside fall to false.
    if (qm > 0.0f && std::fabs(a1) < e)
    {
        // A disc this small counts as a tangent, and its single point is the closest approach.
        if (disc >= 1e-6f)
        {
            contacts.points[0] = mid + u * (-a1 - root);
            contacts.points[1] = mid + u * (-a1 + root);
            contacts.count = 2;
        }
        else
        {
            contacts.points[0] = mid + u * (-a1);
            contacts.count = 1;
        }
        return true;
    }
    return false;
}
