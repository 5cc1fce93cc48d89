/*
 * Tests ShapeExtrude's layout and vertex and index generation without GL. layout gives each path a
 * ring count from its length times the segment count, and needs at least two rings. The path's
 * vertex block is ring × point side vertices, then a front cap and a back cap of rim points plus a
 * centre; the blocks follow one another. Indices are six per outline point per ring, covering the
 * side quads and the cap fans, and writeIndices writes them as 16- or 32-bit values. sweep and
 * writeVertices fill the vertices for a time, growing each tube from its start to that time. The
 * tests check positions, normals, texture coordinates, oriented sweeps, triangle winding and frame
 * continuity. They also check that degenerate or non-finite paths still give only finite vertices.
 */
#include "shapeextrude.h"

#include "logcapture.h"
#include "shapeextrudetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace shapetesting;
using SurfaceVertex = ShapeExtrude::SurfaceVertex;

namespace
{
// Per-component comparison; the label tells the failing case apart.
void expectNear(const Vector3<float>& expected, const Vector3<float>& actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
}

TEST(ShapeExtrude, CountsFollowRingsAndOutlinePoints)
{
    ShapeExtrude extrude;
    addSquare(extrude);
    extrude.copyShape(0);
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 2.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 0.0f,
                                  1.0f);
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 4.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 2.0f,
                                  3.5f);
    // Neither argument is set here; a true second argument gives an oriented sweep, as in the
    // oriented test.
    ASSERT_TRUE(extrude.layout(false, false));
    ASSERT_EQ(2u, extrude.getPipeInfo().size());
    const ShapeExtrude::ShapeExtrudeInfo& first = extrude.getPipeInfo()[0];
    // Length 1 × 8 segments = 8 rings. 8 × 4 side vertices + 2 caps × (4 rim + 1 centre) = 42
    // vertices, and 6 × 4 × 8 = 192 indices.
    EXPECT_EQ(8u, first.ringCount);
    EXPECT_EQ(42u, first.vertexCount);
    EXPECT_EQ(192u, first.indexCount);
    EXPECT_EQ(32u, first.frontCapBase);
    // The front cap starts after the 32 side vertices, and the back cap after the front cap's 5
    // vertices: 32 + 5 = 37.
    EXPECT_EQ(37u, first.backCapBase);
    EXPECT_EQ(0u, first.vertexBase);
    EXPECT_EQ(0u, first.indexBase);
    const ShapeExtrude::ShapeExtrudeInfo& second = extrude.getPipeInfo()[1];
    // Time 2 to 3.5 gives length 1.5, and 1.5 × 8 = 12 rings.
    EXPECT_EQ(12u, second.ringCount);
    EXPECT_FLOAT_EQ(1.5f, second.length);
    // The second block starts after the first path's 42 vertices and 192 indices.
    EXPECT_EQ(42u, second.vertexBase);
    EXPECT_EQ(192u, second.indexBase);
    EXPECT_EQ(12u * 4u + 10u, second.vertexCount);
    EXPECT_EQ(6u * 4u * 12u, second.indexCount);
    EXPECT_EQ(42u + 58u, extrude.getVertexCount());
    EXPECT_EQ(192u + 288u, extrude.getIndexCount());
    // getStartStop returns a path's (start, stop) times.
    EXPECT_EQ(0.0f, extrude.getStartStop(0).first);
    EXPECT_EQ(3.5f, extrude.getStartStop(1).second);
}

TEST(ShapeExtrude, PathsOfFewerThanTwoRingsCannotBeBuilt)
{
    struct Case
    {
        float length;
        unsigned int segments;
        bool built;
        unsigned int rings;
    } cases[] = {{0.2f, 8, false, 0}, {0.25f, 8, true, 2}, {1.0f, 1, false, 0}, {2.0f, 0, true, 2},
                 {1.99f, 1, false, 0}, {0.5f, 100, true, 50}};
    for (const Case& c : cases)
    {
        testsupport::LogCapture log("extrude_rings");
        ShapeExtrude extrude;
        addSquare(extrude);
        extrude.setSegments(c.segments);
        extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)),
                                      1.0f, 1.0f + c.length);
        EXPECT_EQ(c.built, extrude.layout(true, false)) << c.length << " at " << c.segments;
        if (c.built)
            EXPECT_EQ(c.rings, extrude.getPipeInfo()[0].ringCount);
        else
        {
            // A failed layout leaves no pipe info and no vertices, and is not dynamic even though
            // dynamic layout was requested.
            EXPECT_TRUE(extrude.getPipeInfo().empty());
            EXPECT_EQ(0u, extrude.getVertexCount());
            EXPECT_FALSE(extrude.isDynamic());
        }
    }
}

TEST(ShapeExtrude, SixteenBitIndicesUpToTheLargestMultipleOfSixThatFits)
{
    EXPECT_EQ(2, ShapeExtrude::getIndexSizeFor(65532));
    // The size depends only on the count: 65535 still gets 2 bytes.
    EXPECT_EQ(2, ShapeExtrude::getIndexSizeFor(65535));
    EXPECT_EQ(4, ShapeExtrude::getIndexSizeFor(65538));

    // 43 points × 254 rings × 6 = 65532 indices; 3 points × 3641 rings × 6 = 65538.
    struct Case
    {
        int points;
        unsigned int rings;
        uint32_t indices;
        int size;
    } cases[] = {{43, 254, 65532, 2}, {3, 3641, 65538, 4}};
    for (const Case& c : cases)
    {
        ShapeExtrude extrude;
        addCircle(extrude, c.points);
        extrude.setSegments(c.rings);
        extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 1.0f)),
                                      0.0f, 1.0f);
        ASSERT_TRUE(extrude.layout(false, false));
        EXPECT_EQ(c.indices, extrude.getIndexCount());
        EXPECT_EQ(c.size, ShapeExtrude::getIndexSizeFor(extrude.getIndexCount()));
    }
}

TEST(ShapeExtrude, TextureScalesHaveAFloor)
{
    ShapeExtrude extrude;
    // The defaults are texture scale x of 1 and 8 segments.
    EXPECT_EQ(1.0f, extrude.getTextureScale().x);
    EXPECT_EQ(8u, extrude.getSegments());
    extrude.setTextureScale(0.0f, -1.0f);
    // Scales below 0.0001 are raised to 0.0001, each component on its own, so the cap scale keeps
    // its 2.0 in y.
    EXPECT_EQ(0.0001f, extrude.getTextureScale().x);
    EXPECT_EQ(0.0001f, extrude.getTextureScale().y);
    extrude.setCapTextureScale(-3.0f, 2.0f);
    EXPECT_EQ(0.0001f, extrude.getCapTextureScale().x);
    EXPECT_EQ(2.0f, extrude.getCapTextureScale().y);
}

TEST(ShapeExtrude, StraightPathAlongXGivesSideNormalsAcrossItAndCapsAlongIt)
{
    // Off the axis, and on it: a first segment pointing through the origin.
    const Vector3<float> origins[] = {Vector3<float>(0.0f, 3.0f, 1.0f), Vector3<float>(0.0f, 0.0f, 0.0f),
                                      Vector3<float>(-0.5f, 0.0f, 0.0f)};
    for (const Vector3<float>& origin : origins)
    {
        std::string where = "origin " + std::to_string(origin.x) + "," + std::to_string(origin.y);
        ShapeExtrude extrude;
        addSquare(extrude);
        extrude.setTextureScale(2.0f, 3.0f);
        // The path's scale is 2 and it runs along x for time 0 to 1.
        extrude.attachExtrudeFunction(line(origin, Vector3<float>(1.0f, 0.0f, 0.0f), 2.0f), 0.0f, 1.0f);
        ASSERT_TRUE(extrude.layout(false, false));
        std::vector<SurfaceVertex> v = sweep(extrude, 1.0f);
        const unsigned int p = 4, rings = 8;
        // Ring r sits at x = origin.x + r / 8, so the eighth ring is at 7/8.
        float step = 1.0f / 8.0f;
        for (unsigned int r = 0; r < rings; ++r)
        {
            for (unsigned int j = 0; j < p; ++j)
            {
                const SurfaceVertex& s = v[r * p + j];
                ASSERT_TRUE(finite(s)) << where;
                // Side normals are unit and across the path; ring vertices sit on the ring's plane,
                // at the scaled outline's distance from the path.
                EXPECT_NEAR(0.0f, s.normal.x, 1e-5f) << where;
                EXPECT_NEAR(1.0f, s.normal.length(), 1e-5f) << where;
                EXPECT_NEAR(origin.x + static_cast<float>(r) * step, s.position.x, 1e-5f) << where;
                Vector3<float> offset = s.position - (origin + Vector3<float>(s.position.x - origin.x, 0.0f, 0.0f));
                // The square's corners lie 0.7071 from its centre, doubled by the path's scale of
                // 2.
                EXPECT_NEAR(2.0f * 0.70710678f, offset.length(), 1e-4f) << where;
                // The normal points away from the path, as the outline's does.
                EXPECT_GT(dot(offset, s.normal), 0.0f) << where;
                // u advances by 2/3 per outline point and v is the ring's distance times 3. With
                // scale (2, 3), point 3 of ring 4 gets (2, 0.5 × 3 = 1.5).
                EXPECT_FLOAT_EQ(static_cast<float>(j) * 2.0f / 3.0f, s.texCoord.x);
                EXPECT_FLOAT_EQ(static_cast<float>(r) * step * 3.0f, s.texCoord.y);
            }
        }
        const ShapeExtrude::ShapeExtrudeInfo& info = extrude.getPipeInfo()[0];
        for (unsigned int n = 0; n < p; ++n)
        {
            const SurfaceVertex& front = v[info.frontCapBase + n];
            // The front cap faces back along the path and the back cap forward along it.
            expectNear(Vector3<float>(-1.0f, 0.0f, 0.0f), front.normal, 1e-5f, where + " front normal");
            // The front rim repeats the first ring backwards.
            expectNear(v[p - 1 - n].position, front.position, 0.0f, where + " front rim");
            const SurfaceVertex& back = v[info.backCapBase + n];
            expectNear(Vector3<float>(1.0f, 0.0f, 0.0f), back.normal, 1e-5f, where + " back normal");
            expectNear(v[(rings - 1) * p + n].position, back.position, 0.0f, where + " back rim");
        }
        // Centres on the path; the last ring one step short of the end.
        expectNear(origin, v[info.frontCapBase + p].position, 1e-5f, where + " front centre");
        expectNear(Vector3<float>(-1.0f, 0.0f, 0.0f), v[info.frontCapBase + p].normal, 1e-5f, where);
        expectNear(origin + Vector3<float>(7.0f * step, 0.0f, 0.0f), v[info.vertexCount - 1].position, 1e-5f,
                   where + " back centre");
        expectNear(Vector3<float>(1.0f, 0.0f, 0.0f), v[info.vertexCount - 1].normal, 1e-5f, where);
    }
}

TEST(ShapeExtrude, GrowingTubeSpansStartToTime)
{
    ShapeExtrude extrude;
    addSquare(extrude);
    const Vector3<float> origin(0.0f, 1.0f, 0.0f);
    // Along z from (0, 1, 0), growing between time 2 and time 4: length 2, so 16 rings.
    extrude.attachExtrudeFunction(line(origin, Vector3<float>(0.0f, 0.0f, 1.0f)), 2.0f, 4.0f);
    ASSERT_TRUE(extrude.layout(true, false));
    const ShapeExtrude::ShapeExtrudeInfo& info = extrude.getPipeInfo()[0];

    // Before the start: only the first ten-thousandth of the path.
    std::vector<SurfaceVertex> early = sweep(extrude, -10.0f);
    for (unsigned int i = 0; i < info.ringCount * 4; ++i)
    {
        ASSERT_TRUE(finite(early[i]));
        EXPECT_GE(early[i].position.z, 2.0f - 1e-6f);
        // Before the start, the tube is squeezed to within MIN_GROWTH of z = 2 and is still
        // finite.
        EXPECT_LE(early[i].position.z, 2.0f + ShapeExtrude::MIN_GROWTH);
    }

    // Half-way: the rings spread over the grown half.
    std::vector<SurfaceVertex> half = sweep(extrude, 3.0f);
    float lastRing = half[(info.ringCount - 1) * 4].position.z;
    // At time 3 the tube has grown 1 unit. Its 16 rings spread over that length, so the last is at
    // 2 + 15/16 = 2.9375.
    EXPECT_NEAR(2.0f + 1.0f * 15.0f / 16.0f, lastRing, 1e-5f);

    // After the stop: the full tube, as at the stop.
    std::vector<SurfaceVertex> atStop = sweep(extrude, 4.0f);
    std::vector<SurfaceVertex> late = sweep(extrude, 100.0f);
    ASSERT_EQ(atStop.size(), late.size());
    for (size_t i = 0; i < late.size(); ++i)
    {
        // Times past the stop give exactly the vertices at the stop.
        EXPECT_EQ(atStop[i].position.z, late[i].position.z);
        EXPECT_EQ(atStop[i].normal.x, late[i].normal.x);
    }
}

TEST(ShapeExtrude, OrientedSweepLaysTheOutlineInTheLocalXZPlane)
{
    ShapeExtrude extrude;
    addSquare(extrude);
    const Vector3<float> origin(1.0f, 2.0f, 3.0f);
    extrude.attachExtrudeFunction(line(origin, Vector3<float>(0.0f, 1.0f, 0.0f)), 0.0f, 1.0f);
    ASSERT_TRUE(extrude.layout(false, true));
    EXPECT_TRUE(extrude.isOrientedShape());
    std::vector<SurfaceVertex> v = sweep(extrude, 1.0f);
    const std::vector<ShapeExtrude::OutlineVertex>& outline = extrude.getOutline(0);
    const unsigned int p = 4, rings = 8;
    for (unsigned int r = 0; r < rings; ++r)
    {
        // The last ring lies exactly at the end.
        float t = static_cast<float>(r) / 7.0f;
        for (unsigned int k = 0; k < p; ++k)
        {
            // Ring vertex k takes outline point p - 1 - k, so the outline runs backwards around
            // the ring.
            const ShapeExtrude::OutlineVertex& point = outline[p - 1 - k];
            const SurfaceVertex& s = v[r * p + k];
            expectNear(origin + Vector3<float>(point.position.x, t, point.position.y), s.position, 1e-5f,
                       "ring " + std::to_string(r));
            // The outline's 2D normal (x, y) becomes (x, 0, y), with nothing along the path.
            expectNear(Vector3<float>(point.normal.x, 0.0f, point.normal.y), s.normal, 1e-6f, "normal");
        }
    }
    const ShapeExtrude::ShapeExtrudeInfo& info = extrude.getPipeInfo()[0];
    // n runs up to p so that each cap's centre is checked along with its rim.
    for (unsigned int n = 0; n <= p; ++n)
    {
        expectNear(Vector3<float>(0.0f, -1.0f, 0.0f), v[info.frontCapBase + n].normal, 1e-6f, "front cap");
        expectNear(Vector3<float>(0.0f, 1.0f, 0.0f), v[info.backCapBase + n].normal, 1e-6f, "back cap");
    }
    expectNear(origin + Vector3<float>(0.0f, 1.0f, 0.0f), v[info.vertexCount - 1].position, 1e-5f, "back centre");

    // A quarter turn of the first angle with scale 2 carries the outline's local x along the rotation.
    ShapeExtrude turned;
    addSquare(turned);
    // A path that stands still at the origin with scale 2, its first angle a quarter turn. The
    // ring stays in the y = 0 plane, each point at twice the outline point's distance from the
    // centre.
    PathFunctor* path = new PathFunctor([](float) { return Vector3<float>(0.0f, 0.0f, 0.0f); }, 2.0f);
    path->m_angles.set(1.5707963f, 0.0f, 0.0f);
    turned.attachExtrudeFunction(path, 0.0f, 1.0f);
    ASSERT_TRUE(turned.layout(false, true));
    std::vector<SurfaceVertex> w = sweep(turned, 1.0f);
    for (unsigned int k = 0; k < p; ++k)
    {
        const ShapeExtrude::OutlineVertex& point = outline[p - 1 - k];
        EXPECT_NEAR(0.0f, w[k].position.y, 1e-5f);
        EXPECT_NEAR(2.0f * std::sqrt(point.position.x * point.position.x + point.position.y * point.position.y),
                    w[k].position.length(), 1e-5f);
    }
}

TEST(ShapeExtrude, IndicesCloseTheOutlineAndFanTheCaps)
{
    ShapeExtrude extrude;
    addSquare(extrude);
    extrude.copyShape(0);
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 0.0f,
                                  1.0f);
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 2.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 0.0f,
                                  1.0f);
    ASSERT_TRUE(extrude.layout(false, false));
    std::vector<uint16_t> indices(extrude.getIndexCount());
    // The same layout is written as both 16-bit and 32-bit indices, and the two must agree.
    ASSERT_TRUE(extrude.writeIndices(indices.data(), indices.data() + indices.size()));
    std::vector<uint32_t> wide(extrude.getIndexCount());
    ASSERT_TRUE(extrude.writeIndices(wide.data(), wide.data() + wide.size()));
    // Wrong sizes write nothing.
    EXPECT_FALSE(extrude.writeIndices(wide.data(), wide.data() + wide.size() - 1));

    // First quad: (0, 1, 5) and (0, 5, 4); the quad closing the outline wraps to point 0.
    const uint16_t firstQuad[] = {0, 1, 5, 0, 5, 4};
    // Offset 18 is the fourth quad of the first ring gap: point 3 to point 0 of ring 0, then
    // points 4 and 7 of ring 1.
    const uint16_t closingQuad[] = {3, 0, 4, 3, 4, 7};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(firstQuad[i], indices[i]);
        EXPECT_EQ(closingQuad[i], indices[18 + i]);
    }
    // Caps after 168 side indices: front centre 36 with the rim from point 3 down, back centre 41.
    const uint16_t frontFan[] = {36, 35, 32};
    // The front cap fills indices 168 to 179, so the back fan starts at 180. Front centre 36 = 32
    // + 4 and back centre 41 = 37 + 4.
    const uint16_t backFan[] = {41, 37, 38};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(frontFan[i], indices[168 + i]);
        EXPECT_EQ(backFan[i], indices[180 + i]);
    }
    // Every index lies within its own path's block; the second path is offset by the first's 42 vertices.
    for (const ShapeExtrude::ShapeExtrudeInfo& info : extrude.getPipeInfo())
        for (uint32_t i = info.indexBase; i < info.indexBase + info.indexCount; ++i)
        {
            EXPECT_GE(indices[i], info.vertexBase);
            EXPECT_LT(indices[i], info.vertexBase + info.vertexCount);
            EXPECT_EQ(wide[i], indices[i]);
        }
    // Index 192 is the second path's first index, vertex 0 of its block, offset by 42.
    EXPECT_EQ(42u, indices[192]);
}

TEST(ShapeExtrude, UnsupportedOutlinesAreRefusedWithoutReadingPastThem)
{
    testsupport::LogCapture log("extrude_outlines");
    {
        // Two paths, one outline.
        ShapeExtrude extrude;
        addSquare(extrude);
        extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)),
                                      0.0f, 1.0f);
        extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 2.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)),
                                      0.0f, 1.0f);
        EXPECT_FALSE(extrude.layout(false, false));
        EXPECT_TRUE(log.contains("2 paths but only 1 outlines"));
        std::vector<SurfaceVertex> none(1);
        // After a failed layout, writeVertices refuses even a one-vertex range.
        EXPECT_FALSE(extrude.writeVertices(none.data(), none.data() + 1, 0.5f));
    }
    {
        // An outline of one point.
        ShapeExtrude extrude;
        extrude.beginShape();
        extrude.addPointToShape(Vector2<float>(1.0f, 0.0f), Vector2<float>(1.0f, 0.0f));
        extrude.endShape();
        extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)),
                                      0.0f, 1.0f);
        EXPECT_FALSE(extrude.layout(false, false));
        EXPECT_TRUE(log.contains("outline 0 has 1 points"));
    }
    {
        // Copying an outline that does not exist, adding points before any outline.
        ShapeExtrude extrude;
        extrude.addPointToShape(Vector2<float>(1.0f, 0.0f), Vector2<float>(1.0f, 0.0f));
        // A point added before any beginShape is refused with a logged assertion.
        EXPECT_TRUE(log.contains("!m_outlines.empty()"));
        addSquare(extrude);
        // Out-of-range source indices for copyShape are refused, so the outline count stays at 1.
        extrude.copyShape(3);
        extrude.copyShape(-1);
        EXPECT_TRUE(log.contains("shapeIndex >= 0 && shapeIndex < (int)m_outlines.size()"));
        EXPECT_EQ(1, extrude.getOutlineCount());
        extrude.copyShape(0);
        ASSERT_EQ(2, extrude.getOutlineCount());
        EXPECT_EQ(4u, extrude.getOutline(1).size());
        // The copy has the square's points; point 2 has x = -0.5.
        EXPECT_EQ(-0.5f, extrude.getOutline(1)[2].position.x);
    }
}

// Paths that give no direction somewhere: through the origin, standing still,
// turning onto their binormal, reversing, collapsing the outline, returning
// garbage. Every vertex written must be finite, and the tube must be laid out.
TEST(ShapeExtrude, DegeneratePathsWriteOnlyFiniteVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<Vector3<float>(float)> point;
        float scale;
    } cases[] = {
        {"along x from the origin", [](float t) { return Vector3<float>(t, 0.0f, 0.0f); }, 1.0f},
        {"along x through the origin", [](float t) { return Vector3<float>(t - 0.5f, 0.0f, 0.0f); }, 1.0f},
        {"diagonal through the origin", [](float t) { return Vector3<float>(t, t, t); }, 1.0f},
        {"towards the origin", [](float t) { return Vector3<float>(0.0f, 1.0f - t, 0.0f); }, 1.0f},
        {"standing at the origin", [](float) { return Vector3<float>(0.0f, 0.0f, 0.0f); }, 1.0f},
        {"standing off the origin", [](float) { return Vector3<float>(3.0f, -2.0f, 1.0f); }, 1.0f},
        {"still, then moving",
         [](float t) { return Vector3<float>(t < 0.5f ? 0.0f : t - 0.5f, 1.0f, 0.0f); }, 1.0f},
        {"moving, then still",
         [](float t) { return Vector3<float>(t < 0.5f ? t : 0.5f, 1.0f, 0.0f); }, 1.0f},
        {"turning onto the binormal",
         [](float t) { return t < 0.5f ? Vector3<float>(t, 5.0f, 0.0f) : Vector3<float>(0.5f, 5.0f, t - 0.5f); },
         1.0f},
        {"reversing", [](float t) { return Vector3<float>(std::fabs(t - 0.5f), 2.0f, 0.0f); }, 1.0f},
        {"collapsed outline", [](float t) { return Vector3<float>(t, 1.0f, 0.0f); }, 0.0f},
        {"not a number in the middle",
         [nan](float t) { return t > 0.4f && t < 0.6f ? Vector3<float>(nan, 0.0f, 0.0f) : Vector3<float>(t, 1.0f, 0.0f); },
         1.0f},
        {"not a number everywhere", [nan](float) { return Vector3<float>(nan, nan, nan); }, 1.0f},
        {"infinite scale", [](float t) { return Vector3<float>(t, 1.0f, 0.0f); },
         std::numeric_limits<float>::infinity()},
        {"tiny steps far away", [](float t) { return Vector3<float>(1e6f + t * 1e-3f, 1e6f, 0.0f); }, 1.0f},
    };
    // The times fall before the start, at it, just after it, inside the path, at the stop and past
    // it.
    const float times[] = {-5.0f, 0.0f, 0.00005f, 0.3f, 0.5f, 0.77f, 1.0f, 50.0f};
    for (const Case& c : cases)
    {
        // Each case is run both unoriented and oriented.
        for (int oriented = 0; oriented < 2; ++oriented)
        {
            ShapeExtrude extrude;
            addSquare(extrude);
            // A second outline whose normals are all zero.
            extrude.beginShape();
            extrude.addPointToShape(Vector2<float>(0.0f, 1.0f), Vector2<float>(0.0f, 0.0f));
            extrude.addPointToShape(Vector2<float>(1.0f, 0.0f), Vector2<float>(0.0f, 0.0f));
            extrude.addPointToShape(Vector2<float>(0.0f, 0.0f), Vector2<float>(0.0f, 0.0f));
            extrude.endShape();
            extrude.setSegments(16);
            // The same path is attached twice, once for each outline, so both the square and the
            // zero-normal outline are swept.
            extrude.attachExtrudeFunction(new PathFunctor(c.point, c.scale), 0.0f, 1.0f);
            extrude.attachExtrudeFunction(new PathFunctor(c.point, c.scale), 0.0f, 1.0f);
            ASSERT_TRUE(extrude.layout(true, oriented != 0)) << c.name;
            for (float time : times)
            {
                std::vector<SurfaceVertex> v = sweep(extrude, time);
                for (size_t i = 0; i < v.size(); ++i)
                    ASSERT_TRUE(finite(v[i])) << c.name << (oriented ? " oriented" : "") << " at " << time
                                              << ", vertex " << i;
            }
        }
    }
}

TEST(ShapeExtrude, FramesAreCarriedWithoutFlipsAlongACurve)
{
    ShapeExtrude extrude;
    addCircle(extrude, 6, 0.2f);
    extrude.setSegments(64);
    // A helix of length 4 at 64 segments gives 256 rings.
    extrude.attachExtrudeFunction(
        new PathFunctor([](float t) { return Vector3<float>(std::cos(3.0f * t), 0.3f * t, std::sin(3.0f * t)); }),
        0.0f, 4.0f);
    ASSERT_TRUE(extrude.layout(false, false));
    std::vector<SurfaceVertex> v = sweep(extrude, 4.0f);
    const ShapeExtrude::ShapeExtrudeInfo& info = extrude.getPipeInfo()[0];
    for (unsigned int r = 1; r < info.ringCount; ++r)
        for (unsigned int j = 0; j < 6; ++j)
            EXPECT_GT(dot(v[(r - 1) * 6 + j].normal, v[r * 6 + j].normal), 0.9f) << "ring " << r;
}

// Front faces must face out of the tube (and out of the caps), as the vertex
// normals do, or culling would hide the tubes from outside.
TEST(ShapeExtrude, TrianglesWindCounterClockwiseSeenFromOutside)
{
    struct Case
    {
        const char* name;
        std::function<Vector3<float>(float)> point;
        bool oriented;
    } cases[] = {
        {"off-axis line", [](float t) { return Vector3<float>(t, 2.0f, -1.0f); }, false},
        {"line through the origin", [](float t) { return Vector3<float>(0.0f, 0.0f, t - 0.5f); }, false},
        {"helix", [](float t) { return Vector3<float>(std::cos(2.0f * t), 0.5f * t, std::sin(2.0f * t)); }, false},
        {"oriented line", [](float t) { return Vector3<float>(1.0f, 3.0f * t, 0.0f); }, true},
    };
    for (const Case& c : cases)
    {
        ShapeExtrude extrude;
        // The circle outline has 8 points.
        addCircle(extrude, 8, 0.25f);
        extrude.setSegments(16);
        extrude.attachExtrudeFunction(new PathFunctor(c.point), 0.0f, 1.0f);
        ASSERT_TRUE(extrude.layout(false, c.oriented));
        std::vector<SurfaceVertex> v = sweep(extrude, 1.0f);
        std::vector<uint32_t> indices(extrude.getIndexCount());
        ASSERT_TRUE(extrude.writeIndices(indices.data(), indices.data() + indices.size()));
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const SurfaceVertex& a = v[indices[i]];
            const SurfaceVertex& b = v[indices[i + 1]];
            const SurfaceVertex& d = v[indices[i + 2]];
            // For a counterclockwise triangle seen from outside, (b - a) × (d - a) points outward.
            // It is compared with the sum of the three vertex normals rather than with any single
            // one.
            Vector3<float> face = cross(b.position - a.position, d.position - a.position);
            Vector3<float> normals = a.normal + b.normal + d.normal;
            EXPECT_GT(dot(face, normals), 0.0f) << c.name << ", triangle " << i / 3;
        }
    }
}
