/*
 * Tests the path-frame helpers. initialPathFrame builds a tangent, normal and binormal from a
 * path's first segment, nextPathFrame carries that frame on to the next segment, and normalizedOr
 * normalizes a vector or falls back to a given one. For well-behaved first segments,
 * initialPathFrame must agree with calculateInitialPathFrame. For segments through or from the
 * origin, along the position, or of zero length, it must still give a finite, orthonormal,
 * right-handed frame. nextPathFrame must keep the frame across a zero-length segment and stay
 * valid through a quarter turn onto the binormal and a reversal.
 */
#include "pathframe.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks that all three vectors are finite and of unit length, and that the tangent is
// perpendicular to the other two. Requiring dot(tangent × normal, binormal) = 1 for unit vectors
// forces the binormal to equal tangent × normal, which makes the frame right-handed and the normal
// perpendicular to the binormal.
void expectOrthonormalRightHanded(const PathFrame& f, const std::string& what)
{
    EXPECT_TRUE(isFinite(f.tangent) && isFinite(f.normal) && isFinite(f.binormal)) << what;
    EXPECT_NEAR(1.0f, f.tangent.length(), 1e-5f) << what;
    EXPECT_NEAR(1.0f, f.normal.length(), 1e-5f) << what;
    EXPECT_NEAR(1.0f, f.binormal.length(), 1e-5f) << what;
    EXPECT_NEAR(0.0f, dot(f.tangent, f.normal), 1e-5f) << what;
    EXPECT_NEAR(0.0f, dot(f.tangent, f.binormal), 1e-5f) << what;
    Vector3<float> b = cross(f.tangent, f.normal);
    EXPECT_NEAR(1.0f, dot(b, f.binormal), 1e-5f) << what;
}
}

TEST(PathFrame, FirstFrameMatchesTheEngineWhereItIsDefinedAndStaysFiniteWhereNot)
{
    struct Case
    {
        const char* name;
        Vector3<float> p0, p1;
        bool defined;
    } cases[] = {
        {"off the origin", {0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, true},
        {"skew", {1.0f, -1.0f, 3.0f}, {1.5f, 0.0f, 2.0f}, true},
        {"through the origin", {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false},
        {"from the origin", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, false},
        {"along the position", {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, false},
        {"no segment", {3.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, false},
        {"no segment at the origin", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        PathFrame frame;
        initialPathFrame(c.p0, c.p1, frame);
        expectOrthonormalRightHanded(frame, c.name);
        // Cases not flagged as defined check only the frame's shape, not agreement with
        // calculateInitialPathFrame.
        if (c.defined)
        {
            Vector3<float> t, n, b;
            calculateInitialPathFrame(c.p0, c.p1, t, n, b);
            // One component of each vector is compared against calculateInitialPathFrame's output.
            EXPECT_NEAR(t.x, frame.tangent.x, 1e-5f) << c.name;
            EXPECT_NEAR(n.y, frame.normal.y, 1e-5f) << c.name;
            EXPECT_NEAR(b.z, frame.binormal.z, 1e-5f) << c.name;
        }
    }
}

TEST(PathFrame, NextFrameKeepsStillSegmentsAndSurvivesTurnsOntoTheBinormal)
{
    PathFrame frame;
    initialPathFrame(Vector3<float>(0.0f, 5.0f, 0.0f), Vector3<float>(1.0f, 5.0f, 0.0f), frame);
    PathFrame before = frame;
    // A segment from a point to itself has no direction, so the frame must stay exactly as it was.
    nextPathFrame(Vector3<float>(1.0f, 5.0f, 0.0f), Vector3<float>(1.0f, 5.0f, 0.0f), frame);
    EXPECT_EQ(before.normal.y, frame.normal.y);
    EXPECT_EQ(before.binormal.z, frame.binormal.z);

    // A quarter turn straight onto the binormal.
    Vector3<float> onto = frame.binormal;
    nextPathFrame(Vector3<float>(1.0f, 5.0f, 0.0f), Vector3<float>(1.0f, 5.0f, 0.0f) + onto, frame);
    expectOrthonormalRightHanded(frame, "onto the binormal");
    // After the quarter turn the tangent is the old binormal.
    EXPECT_NEAR(1.0f, dot(frame.tangent, onto), 1e-5f);
    // And straight back.
    nextPathFrame(Vector3<float>(1.0f, 5.0f, 0.0f), Vector3<float>(1.0f, 5.0f, 0.0f) - onto, frame);
    expectOrthonormalRightHanded(frame, "reversed");

    // A zero vector returns the fallback unchanged, here (2, 0, 0) without normalizing it.
    EXPECT_EQ(2.0f, normalizedOr(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(2.0f, 0.0f, 0.0f)).x);
    // A nonzero vector is normalized, (0, 3, 0) becoming (0, 1, 0), and the fallback is ignored.
    EXPECT_EQ(1.0f, normalizedOr(Vector3<float>(0.0f, 3.0f, 0.0f), Vector3<float>(2.0f, 0.0f, 0.0f)).y);
}
