#include "sentinelmeshes.h"

#include "sentinellayout.h"

#include "rmshwriter.h"
#include "materialpainting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sentinelmeshes
{
using namespace sentinellayout;

namespace
{
const float PI = 3.14159265f;
const float TWO_PI = 6.2831853f;
// World units per texture repeat on the tunnel's stone.
const float STONE_TILE = 4.0f;

V3 normalized(V3 v)
{
    float len = v.length();
    return len > 1.0e-8f ? v * (1.0f / len) : V3(0.0f, 1.0f, 0.0f);
}

// A vertex with its texture coordinates.
struct Corner
{
    V3 position;
    float u, v;
};

// A triangle wound counter-clockwise seen from the side normal points to.
void addFacingTriangle(MeshBuilder& mesh, const Corner& a, const Corner& b, const Corner& c, const V3& normal)
{
    V3 geometric = cross(b.position - a.position, c.position - a.position);
    int ia = mesh.addVertex(a.position, normal, a.u, a.v);
    int ib = mesh.addVertex(b.position, normal, b.u, b.v);
    int ic = mesh.addVertex(c.position, normal, c.u, c.v);
    if (dot(geometric, normal) >= 0.0f)
        mesh.addTriangle(ia, ib, ic);
    else
        mesh.addTriangle(ia, ic, ib);
}

// A flat quad a b c d (in order round its edge) facing normal.
void addFacingQuad(MeshBuilder& mesh, const Corner q[4], const V3& normal)
{
    addFacingTriangle(mesh, q[0], q[1], q[2], normal);
    addFacingTriangle(mesh, q[0], q[2], q[3], normal);
}

// A triangle over shared vertices, wound to agree with their normals.
void addSmoothTriangle(MeshBuilder& mesh, int a, int b, int c)
{
    const std::vector<float>& p = mesh.source().positions;
    const std::vector<float>& n = mesh.source().normals;
    auto position = [&p](int i) { return V3(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]); };
    auto normal = [&n](int i) { return V3(n[i * 3], n[i * 3 + 1], n[i * 3 + 2]); };
    V3 geometric = cross(position(b) - position(a), position(c) - position(a));
    if (dot(geometric, normal(a) + normal(b) + normal(c)) >= 0.0f)
        mesh.addTriangle(a, b, c);
    else
        mesh.addTriangle(a, c, b);
}

// ---------------------------------------------------------------- tunnel

enum SegmentKind
{
    SK_WALL,
    SK_RISER,
    SK_UNDERSIDE,
    SK_CAPSTONE
};

// The tunnel's cross-section as (z, y) points from the left floor corner up
// over the vault and down to the right floor corner, each segment with its
// kind and the normal (towards the axis) of the surface it sweeps.
struct Profile
{
    std::vector<float> z, y;
    std::vector<SegmentKind> kinds; // one per segment
    std::vector<V3> normals;        // one per segment, x = 0
    std::vector<float> arc;         // length along the profile at each point
};

Profile tunnelProfile()
{
    // The right half from the floor up to the capstone's edge.
    std::vector<float> hz, hy;
    std::vector<SegmentKind> hk;
    hz.push_back(TUNNEL_HALF_WIDTH);
    hy.push_back(TUNNEL_FLOOR_Y);
    hz.push_back(TUNNEL_HALF_WIDTH);
    hy.push_back(WALL_TOP_Y);
    hk.push_back(SK_WALL);
    float dz = (TUNNEL_HALF_WIDTH - CAPSTONE_HALF_WIDTH) / float(VAULT_STEPS);
    float dy = (VAULT_TOP_Y - WALL_TOP_Y) / float(VAULT_STEPS);
    for (int k = 0; k < VAULT_STEPS; ++k)
    {
        float z0 = TUNNEL_HALF_WIDTH - dz * float(k), z1 = z0 - dz;
        float y1 = WALL_TOP_Y + dy * float(k + 1);
        hz.push_back(z0);
        hy.push_back(y1);
        hk.push_back(SK_RISER);
        hz.push_back(z1);
        hy.push_back(y1);
        hk.push_back(SK_UNDERSIDE);
    }

    Profile profile;
    // Left half: the right one mirrored, walked from the floor up.
    for (size_t i = 0; i < hz.size(); ++i)
    {
        profile.z.push_back(-hz[i]);
        profile.y.push_back(hy[i]);
    }
    profile.kinds = hk;
    profile.kinds.push_back(SK_CAPSTONE);
    // Right half walked down from the capstone.
    for (size_t i = hz.size(); i-- > 0;)
    {
        profile.z.push_back(hz[i]);
        profile.y.push_back(hy[i]);
    }
    for (size_t i = hk.size(); i-- > 0;)
        profile.kinds.push_back(hk[i]);

    const float centreY = 0.5f;
    profile.arc.push_back(0.0f);
    for (size_t i = 0; i + 1 < profile.z.size(); ++i)
    {
        float sz = profile.z[i + 1] - profile.z[i], sy = profile.y[i + 1] - profile.y[i];
        V3 n = normalized(V3(0.0f, -sz, sy));
        float mz = 0.5f * (profile.z[i] + profile.z[i + 1]), my = 0.5f * (profile.y[i] + profile.y[i + 1]);
        if (dot(n, V3(0.0f, centreY - my, -mz)) < 0.0f)
            n = n * -1.0f;
        profile.normals.push_back(n);
        profile.arc.push_back(profile.arc.back() + std::sqrt(sz * sz + sy * sy));
    }
    return profile;
}

V3 profilePoint(const Profile& profile, size_t i, float x)
{
    return V3(x, profile.y[i], profile.z[i]);
}

// The profile moved inwards by depth, corners mitred.
std::vector<V3> offsetProfile(const Profile& profile, float depth)
{
    std::vector<V3> points;
    size_t n = profile.z.size();
    for (size_t i = 0; i < n; ++i)
    {
        V3 offset;
        if (i == 0)
            offset = profile.normals[0] * depth;
        else if (i + 1 == n)
            offset = profile.normals[i - 1] * depth;
        else
        {
            V3 a = profile.normals[i - 1], b = profile.normals[i];
            offset = (a + b) * (depth / (1.0f + dot(a, b)));
        }
        points.push_back(V3(0.0f, profile.y[i], profile.z[i]) + offset);
    }
    return points;
}

int binOfSegment(SegmentKind kind)
{
    switch (kind)
    {
    case SK_WALL:
        return TB_WALLS;
    case SK_CAPSTONE:
        return TB_CAPSTONES;
    default:
        return TB_VAULT;
    }
}

float ribX(int rib)
{
    return FIRST_RIB_X - RIB_SPACING * float(rib);
}

void addSweptSegments(MeshBuilder& mesh, const Profile& profile, int bin)
{
    for (size_t i = 0; i + 1 < profile.z.size(); ++i)
    {
        if (binOfSegment(profile.kinds[i]) != bin)
            continue;
        float x0 = TUNNEL_NEAR_X, x1 = TUNNEL_FAR_X;
        Corner q[4] = {{profilePoint(profile, i, x0), x0 / STONE_TILE, profile.arc[i] / STONE_TILE},
                       {profilePoint(profile, i, x1), x1 / STONE_TILE, profile.arc[i] / STONE_TILE},
                       {profilePoint(profile, i + 1, x1), x1 / STONE_TILE, profile.arc[i + 1] / STONE_TILE},
                       {profilePoint(profile, i + 1, x0), x0 / STONE_TILE, profile.arc[i + 1] / STONE_TILE}};
        addFacingQuad(mesh, q, profile.normals[i]);
    }
}

// One rib: the profile's band around x = centre, standing out by RIB_DEPTH;
// its wall parts go to the pilasters' bin, the rest to the arches'.
void addRib(MeshBuilder& mesh, const Profile& profile, float centre, bool pilasters)
{
    std::vector<V3> inner = offsetProfile(profile, RIB_DEPTH);
    float xs[2] = {centre + RIB_HALF_LENGTH, centre - RIB_HALF_LENGTH};
    const float tile = STONE_TILE * 0.5f;
    for (size_t i = 0; i + 1 < profile.z.size(); ++i)
    {
        if ((profile.kinds[i] == SK_WALL) != pilasters)
            continue;
        V3 a = inner[i], b = inner[i + 1];
        float s0 = profile.arc[i] / tile, s1 = profile.arc[i + 1] / tile;
        Corner face[4] = {{V3(xs[0], a.y, a.z), 0.0f, s0},
                          {V3(xs[1], a.y, a.z), RIB_HALF_LENGTH * 2.0f / tile, s0},
                          {V3(xs[1], b.y, b.z), RIB_HALF_LENGTH * 2.0f / tile, s1},
                          {V3(xs[0], b.y, b.z), 0.0f, s1}};
        addFacingQuad(mesh, face, profile.normals[i]);
        for (int side = 0; side < 2; ++side)
        {
            float x = xs[side];
            V3 p0 = profilePoint(profile, i, x), p1 = profilePoint(profile, i + 1, x);
            Corner cheek[4] = {{p0, 0.0f, s0},
                               {p1, 0.0f, s1},
                               {V3(x, b.y, b.z), RIB_DEPTH / tile, s1},
                               {V3(x, a.y, a.z), RIB_DEPTH / tile, s0}};
            addFacingQuad(mesh, cheek, V3(side == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
        }
    }
}

void addBench(MeshBuilder& mesh, float xNear, float xFar, float side)
{
    const float depth = 0.75f, height = 0.55f;
    float zWall = side * TUNNEL_HALF_WIDTH, zFront = side * (TUNNEL_HALF_WIDTH - depth);
    float y0 = TUNNEL_FLOOR_Y, y1 = TUNNEL_FLOOR_Y + height;
    const float t = STONE_TILE * 0.5f;
    Corner top[4] = {{V3(xNear, y1, zWall), xNear / t, 0.0f},
                     {V3(xFar, y1, zWall), xFar / t, 0.0f},
                     {V3(xFar, y1, zFront), xFar / t, depth / t},
                     {V3(xNear, y1, zFront), xNear / t, depth / t}};
    addFacingQuad(mesh, top, V3(0.0f, 1.0f, 0.0f));
    Corner front[4] = {{V3(xNear, y0, zFront), xNear / t, 0.0f},
                       {V3(xFar, y0, zFront), xFar / t, 0.0f},
                       {V3(xFar, y1, zFront), xFar / t, height / t},
                       {V3(xNear, y1, zFront), xNear / t, height / t}};
    addFacingQuad(mesh, front, V3(0.0f, 0.0f, -side));
    for (int end = 0; end < 2; ++end)
    {
        float x = end == 0 ? xNear : xFar;
        // Against an end wall the cap would never be seen.
        if (x >= TUNNEL_NEAR_X || x <= TUNNEL_FAR_X)
            continue;
        Corner cap[4] = {{V3(x, y0, zWall), 0.0f, 0.0f},
                         {V3(x, y0, zFront), depth / t, 0.0f},
                         {V3(x, y1, zFront), depth / t, height / t},
                         {V3(x, y1, zWall), 0.0f, height / t}};
        addFacingQuad(mesh, cap, V3(end == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
    }
}

void addEndWall(MeshBuilder& mesh, const Profile& profile, float x, const V3& normal)
{
    V3 centre(x, 0.5f, 0.0f);
    size_t n = profile.z.size();
    for (size_t i = 0; i < n; ++i)
    {
        // The last edge runs back along the floor to the first point.
        size_t j = (i + 1) % n;
        V3 a = profilePoint(profile, i, x), b = profilePoint(profile, j, x);
        addFacingTriangle(mesh, {centre, centre.z / STONE_TILE, centre.y / STONE_TILE},
                          {a, a.z / STONE_TILE, a.y / STONE_TILE}, {b, b.z / STONE_TILE, b.y / STONE_TILE}, normal);
    }
}

// ---------------------------------------------------------------- sentinel

const int HULL_RINGS = 64;
const int HULL_SEGMENTS = 32;

// The hull's point and outward normal at local x and angle a about the x axis.
void hullPoint(float x, float a, float lift, V3& position, V3& normal)
{
    float r = sentinelRadius(x) + lift;
    const float e = 0.01f;
    float slope = (sentinelRadius(std::min(x + e, SENTINEL_TAIL_X)) - sentinelRadius(std::max(x - e, SENTINEL_NOSE_X))) /
                  (2.0f * e);
    position = V3(x, r * std::cos(a), r * std::sin(a));
    normal = normalized(V3(-slope, std::cos(a), std::sin(a)));
}

// Rings from..to of the hull. The head's scales are projected from the
// front (no seam or pinch where the rings meet at the nose), the body's
// wrap round it.
void addHullSection(MeshBuilder& mesh, int from, int to, bool head)
{
    int first = -1;
    for (int i = from; i <= to; ++i)
    {
        float f = float(i) / float(HULL_RINGS);
        float x = SENTINEL_NOSE_X + (SENTINEL_TAIL_X - SENTINEL_NOSE_X) * f;
        for (int j = 0; j <= HULL_SEGMENTS; ++j)
        {
            float a = float(j) / float(HULL_SEGMENTS) * TWO_PI;
            V3 p, n;
            hullPoint(x, a, 0.0f, p, n);
            if (i == 0)
                n = V3(-1.0f, 0.0f, 0.0f);
            else if (i == HULL_RINGS)
                n = V3(1.0f, 0.0f, 0.0f);
            float u = head ? p.z * 1.6f : float(j) / float(HULL_SEGMENTS) * 3.0f;
            float v = head ? p.y * 1.6f : f * 4.0f;
            int index = mesh.addVertex(p, n, u, v);
            if (first < 0)
                first = index;
        }
    }
    const int row = HULL_SEGMENTS + 1;
    for (int i = from; i < to; ++i)
        for (int j = 0; j < HULL_SEGMENTS; ++j)
        {
            int a = first + (i - from) * row + j, b = a + 1, c = a + row, d = c + 1;
            if (i > 0)
                addSmoothTriangle(mesh, a, c, b);
            if (i + 1 < HULL_RINGS)
                addSmoothTriangle(mesh, b, c, d);
        }
}

void addHull(MeshBuilder& mesh)
{
    // The neck, where the head's dome meets the body.
    const int neck = 12;
    addHullSection(mesh, 0, neck, true);
    addHullSection(mesh, neck, HULL_RINGS, false);
}

// A blade along the hull at angle a, from local x0 to x1, standing up to
// height off the hull.
void addFin(MeshBuilder& mesh, float a, float x0, float x1, float height)
{
    const int steps = 12;
    V3 radial(0.0f, std::cos(a), std::sin(a));
    V3 across(0.0f, -std::sin(a), std::cos(a));
    std::vector<V3> root, tip;
    std::vector<float> thickness;
    for (int k = 0; k <= steps; ++k)
    {
        float f = float(k) / float(steps);
        float x = x0 + (x1 - x0) * f;
        // Swept back: highest two thirds along, a sharp trailing edge.
        float h = height * std::pow(std::max(0.0f, std::sin(PI * std::pow(f, 0.7f))), 0.8f);
        float r = sentinelRadius(x);
        root.push_back(V3(x, 0.0f, 0.0f) + radial * (r - 0.04f));
        tip.push_back(V3(x + h * 0.35f, 0.0f, 0.0f) + radial * (r + h));
        thickness.push_back(0.05f * (1.0f - 0.6f * f));
    }
    for (int k = 0; k < steps; ++k)
        for (int side = 0; side < 2; ++side)
        {
            float s = side == 0 ? 1.0f : -1.0f;
            V3 n = across * s;
            Corner q[4] = {{root[k] + across * (thickness[k] * s), float(k) / steps, 0.0f},
                           {root[k + 1] + across * (thickness[k + 1] * s), float(k + 1) / steps, 0.0f},
                           {tip[k + 1] + across * (thickness[k + 1] * s * 0.3f), float(k + 1) / steps, 0.5f},
                           {tip[k] + across * (thickness[k] * s * 0.3f), float(k) / steps, 0.5f}};
            addFacingQuad(mesh, q, n);
        }
    // The blade's edge.
    for (int k = 0; k < steps; ++k)
    {
        V3 edge = tip[k + 1] - tip[k];
        V3 n = normalized(cross(edge, across));
        if (dot(n, radial) < 0.0f)
            n = n * -1.0f;
        Corner q[4] = {{tip[k] + across * (thickness[k] * 0.3f), 0.0f, 0.0f},
                       {tip[k + 1] + across * (thickness[k + 1] * 0.3f), 0.1f, 0.0f},
                       {tip[k + 1] - across * (thickness[k + 1] * 0.3f), 0.1f, 0.1f},
                       {tip[k] - across * (thickness[k] * 0.3f), 0.0f, 0.1f}};
        addFacingQuad(mesh, q, n);
    }
}

// A lens of radius bulging out of a surface at a point with its normal.
void addLens(MeshBuilder& mesh, const V3& surface, const V3& normal, float radius)
{
    V3 side = std::fabs(normal.x) < 0.9f ? V3(1.0f, 0.0f, 0.0f) : V3(0.0f, 1.0f, 0.0f);
    V3 tangent = normalized(cross(normal, side));
    V3 bitangent = cross(normal, tangent);
    V3 centre = surface - normal * (radius * 0.45f);
    const int rings = 4, segments = 10;
    int first = -1;
    for (int i = 0; i <= rings; ++i)
    {
        float theta = float(i) / float(rings) * 1.2f;
        for (int j = 0; j <= segments; ++j)
        {
            float phi = float(j) / float(segments) * TWO_PI;
            V3 d = normal * std::cos(theta) + (tangent * std::cos(phi) + bitangent * std::sin(phi)) * std::sin(theta);
            int index = mesh.addVertex(centre + d * radius, d, float(j) / segments, float(i) / rings);
            if (first < 0)
                first = index;
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            int p = first + i * row + j;
            if (i > 0)
                addSmoothTriangle(mesh, p, p + 1, p + row);
            addSmoothTriangle(mesh, p + 1, p + row + 1, p + row);
        }
}

// A lens on the hull at local x and angle a.
void addEye(MeshBuilder& mesh, float x, float a, float radius)
{
    V3 surface, normal;
    hullPoint(x, a, 0.0f, surface, normal);
    addLens(mesh, surface, normal, radius);
}

// A glowing strip on the hull at angle a from local x0 to x1, halfAngle wide.
void addSlit(MeshBuilder& mesh, float a, float halfAngle, float x0, float x1)
{
    const int steps = 24;
    int first = -1;
    for (int k = 0; k <= steps; ++k)
    {
        float x = x0 + (x1 - x0) * float(k) / float(steps);
        // Narrow at both ends.
        float w = halfAngle * std::sqrt(std::sin(PI * float(k) / float(steps)) + 0.05f);
        for (int s = -1; s <= 1; ++s)
        {
            V3 p, n;
            hullPoint(x, a + w * float(s), s == 0 ? 0.025f : 0.008f, p, n);
            int index = mesh.addVertex(p, n, float(s + 1) * 0.5f, float(k) / steps);
            if (first < 0)
                first = index;
        }
    }
    for (int k = 0; k < steps; ++k)
        for (int s = 0; s < 2; ++s)
        {
            int p = first + k * 3 + s;
            addSmoothTriangle(mesh, p, p + 3, p + 1);
            addSmoothTriangle(mesh, p + 1, p + 3, p + 4);
        }
}

// A glowing band round the hull at local x, width along x.
void addRing(MeshBuilder& mesh, float x, float width)
{
    int first = -1;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j <= HULL_SEGMENTS; ++j)
        {
            float a = float(j) / float(HULL_SEGMENTS) * TWO_PI;
            V3 p, n;
            hullPoint(x + width * (float(k) - 0.5f), a, 0.02f, p, n);
            int index = mesh.addVertex(p, n, float(j) / HULL_SEGMENTS, float(k));
            if (first < 0)
                first = index;
        }
    const int row = HULL_SEGMENTS + 1;
    for (int j = 0; j < HULL_SEGMENTS; ++j)
    {
        int p = first + j;
        addSmoothTriangle(mesh, p, p + row, p + 1);
        addSmoothTriangle(mesh, p + 1, p + row, p + row + 1);
    }
}
}

MeshBuilder buildTunnel()
{
    MeshBuilder mesh;
    Profile profile = tunnelProfile();
    for (int bin = 0; bin < TB_COUNT; ++bin)
    {
        mesh.beginBin();
        switch (bin)
        {
        case TB_BENCHES:
            for (int side = 0; side < 2; ++side)
            {
                float s = side == 0 ? -1.0f : 1.0f;
                float from = TUNNEL_NEAR_X;
                for (int rib = 0; rib <= RIB_COUNT; ++rib)
                {
                    float to = rib < RIB_COUNT ? ribX(rib) + RIB_HALF_LENGTH : TUNNEL_FAR_X;
                    if (from - to > 0.5f)
                        addBench(mesh, from, to, s);
                    from = rib < RIB_COUNT ? ribX(rib) - RIB_HALF_LENGTH : TUNNEL_FAR_X;
                }
            }
            break;
        case TB_FLOOR:
            for (float x = TUNNEL_NEAR_X; x > TUNNEL_FAR_X + 0.001f; x -= RIB_SPACING)
            {
                float x1 = std::max(x - RIB_SPACING, TUNNEL_FAR_X);
                float w = TUNNEL_HALF_WIDTH, y = TUNNEL_FLOOR_Y;
                Corner q[4] = {{V3(x, y, -w), x / STONE_TILE, -w / STONE_TILE},
                               {V3(x1, y, -w), x1 / STONE_TILE, -w / STONE_TILE},
                               {V3(x1, y, w), x1 / STONE_TILE, w / STONE_TILE},
                               {V3(x, y, w), x / STONE_TILE, w / STONE_TILE}};
                addFacingQuad(mesh, q, V3(0.0f, 1.0f, 0.0f));
            }
            break;
        case TB_PILASTERS:
        case TB_ARCHES:
            for (int rib = 0; rib < RIB_COUNT; ++rib)
                addRib(mesh, profile, ribX(rib), bin == TB_PILASTERS);
            break;
        case TB_END_WALLS:
            addEndWall(mesh, profile, TUNNEL_NEAR_X, V3(-1.0f, 0.0f, 0.0f));
            addEndWall(mesh, profile, TUNNEL_FAR_X, V3(1.0f, 0.0f, 0.0f));
            break;
        default:
            addSweptSegments(mesh, profile, bin);
            break;
        }
        mesh.endBin();
    }
    return mesh;
}

MeshBuilder buildSentinel()
{
    MeshBuilder mesh;
    mesh.beginBin();
    addHull(mesh);
    for (int k = 0; k < 4; ++k)
        addFin(mesh, PI * 0.25f + PI * 0.5f * float(k), -0.6f, 1.6f, 0.5f);
    mesh.endBin();

    mesh.beginBin();
    // A mouth at the tip of the head, five eyes round it, two slits along the body (not symmetric, so
    // that turned copies fall between them) and a ring at the tail.
    addLens(mesh, V3(SENTINEL_NOSE_X, 0.0f, 0.0f), V3(-1.0f, 0.0f, 0.0f), 0.12f);
    for (int k = 0; k < 5; ++k)
        addEye(mesh, -1.62f, TWO_PI * float(k) / 5.0f + 0.3f, 0.085f);
    addSlit(mesh, 0.0f, 0.07f, -0.75f, 1.25f);
    addSlit(mesh, 2.6f, 0.07f, -0.55f, 1.05f);
    addRing(mesh, 1.55f, 0.08f);
    mesh.endBin();
    return mesh;
}

bool writeSentinelMeshes(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    if (!materialpainting::makeDirectory(dir))
        return false;
    MeshBuilder tunnel = buildTunnel();
    MeshBuilder sentinel = buildSentinel();
    return intromeshes::writeMeshFile(dir, "tunnel", tunnel) && intromeshes::writeMeshFile(dir, "sentinel", sentinel);
}
}
