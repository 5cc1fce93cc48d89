/*
 * Tests the plane, sphere and box intersectors with segment queries from a start point to an end
 * point, comparing the hit flag and the points written into a Contacts record. expectContacts runs
 * every query: a hit is expected exactly when contacts are listed, and the count and each point
 * must match within 1e-5. The cases cover the plane's end-only test, the entry-then-exit order, a
 * box configured through setters with a rotation, zero-length segments, and several threads
 * querying one shared shape at the same time.
 */
#include "collision/intersectors.h"

#include "core/reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
typedef Vector3<float> V3;

// A labelled segment and the contacts it should produce, in order; an empty list means a miss.
struct Query
{
    const char* what;
    V3 from;
    V3 to;
    std::vector<V3> expected;
};

void expectContacts(const Intersector& shape, const Query& q)
{
    Contacts contacts;
    bool hit = shape.intersect(q.from, q.to, contacts);
    EXPECT_EQ(!q.expected.empty(), hit) << q.what;
    // Asserting on the count stops the loop before it indexes expected points that are not there.
    ASSERT_EQ(int(q.expected.size()), contacts.count) << q.what;
    for (int i = 0; i < contacts.count; ++i)
    {
        EXPECT_NEAR(q.expected[i].x, contacts.points[i].x, 1e-5f) << q.what << " contact " << i;
        EXPECT_NEAR(q.expected[i].y, contacts.points[i].y, 1e-5f) << q.what << " contact " << i;
        EXPECT_NEAR(q.expected[i].z, contacts.points[i].z, 1e-5f) << q.what << " contact " << i;
    }
}
}

TEST(Intersectors, PlaneCatchesOnlyEndsStrictlyBelowAndPushesThemToTheirFoot)
{
    PlaneIntersector ground(Plane<float>(0, 1, 0, 0));
    // A contact needs the end strictly below the plane: an end lying on it is no hit. The contact
    // is the end's foot, so (1, -0.5, 2) becomes (1, 0, 2).
    const Query queries[] = {
        {"end below", V3(1, 1, 2), V3(1, -0.5f, 2), {V3(1, 0, 2)}},
        {"end on the plane", V3(1, 1, 2), V3(1, 0, 2), {}},
        {"end above", V3(1, -1, 2), V3(1, 0.5f, 2), {}},
        {"start is not looked at", V3(5, 5, 5), V3(-3, -2, 4), {V3(-3, 0, 4)}},
    };
    for (const Query& q : queries)
        expectContacts(ground, q);

    // A tilted plane x + y = 1, normalised.
    const float k = std::sqrt(0.5f);
    PlaneIntersector tilted(Plane<float>(k, k, 0, -k));
    // The end (0, 0, 3) lies k below the plane, and moving it k along the normal (k, k, 0) gives
    // (0.5, 0.5, 3).
    expectContacts(tilted, {"tilted", V3(2, 2, 0), V3(0, 0, 3), {V3(0.5f, 0.5f, 3)}});

    // A miss leaves nothing behind from an earlier hit in the caller's record.
    Contacts contacts;
    ASSERT_TRUE(ground.intersect(V3(0, 1, 0), V3(0, -1, 0), contacts));
    // The second query reuses the record filled by the first; the miss must set its count back to
    // 0.
    EXPECT_FALSE(ground.intersect(V3(0, 1, 0), V3(0, 2, 0), contacts));
    EXPECT_EQ(0, contacts.count);
}

TEST(Intersectors, SphereGivesEntryAndExitOfTheSegment)
{
    SphereIntersector sphere(V3(0, 0, 0), 1.0f);
    // Contacts come entry first, then exit. A segment leaving the centre gives only the exit, one
    // wholly inside gives none, and a tangent line gives the single point (0, 1, 0).
    const Query queries[] = {
        {"through", V3(-2, 0, 0), V3(2, 0, 0), {V3(-1, 0, 0), V3(1, 0, 0)}},
        {"out of the centre", V3(0, 0, 0), V3(2, 0, 0), {V3(1, 0, 0)}},
        {"into it", V3(0, 3, 0), V3(0, 0.5f, 0), {V3(0, 1, 0)}},
        {"inside", V3(-0.5f, 0, 0), V3(0.5f, 0, 0), {}},
        {"beyond the end", V3(2, 0, 0), V3(3, 0, 0), {}},
        {"short of it", V3(-3, 0, 0), V3(-2, 0, 0), {}},
        {"passing by", V3(-2, 1.5f, 0), V3(2, 1.5f, 0), {}},
        {"grazing", V3(-2, 1, 0), V3(2, 1, 0), {V3(0, 1, 0)}},
    };
    for (const Query& q : queries)
        expectContacts(sphere, q);

    SphereIntersector moved(V3(10, -2, 4), 2.0f);
    // Radius 2 about z = 4 puts the crossings of this z-line at z = 2 and z = 6.
    expectContacts(moved, {"off the origin", V3(10, -2, 0), V3(10, -2, 10), {V3(10, -2, 2), V3(10, -2, 6)}});
}

TEST(Intersectors, BoxGivesEntryAndExitEvenBeyondTheSegmentsEnd)
{
    BoxIntersector box(V3(0, 0, 0), V3(1, 1, 1));
    // Half-extents of 1 make the box span -1 to 1 on each axis. Both crossings of the line are
    // reported even where the segment stops inside or starts inside, as in "ending inside", whose
    // exit at x = 1 lies past the end at -0.5.
    const Query queries[] = {
        {"through", V3(-3, 0, 0), V3(3, 0, 0), {V3(-1, 0, 0), V3(1, 0, 0)}},
        {"ending inside", V3(-3, 0, 0), V3(-0.5f, 0, 0), {V3(-1, 0, 0), V3(1, 0, 0)}},
        {"passing above", V3(-3, 1.5f, 0), V3(3, 1.5f, 0), {}},
        {"short of it", V3(-3, 0, 0), V3(-2, 0, 0), {}},
        {"starting inside", V3(0, 0, 0), V3(0, 0, 3), {V3(0, 0, 0), V3(0, 0, 1)}},
        {"diagonal", V3(-2, -2, 0), V3(2, 2, 0), {V3(-1, -1, 0), V3(1, 1, 0)}},
    };
    for (const Query& q : queries)
        expectContacts(box, q);

    // Turned 45 degrees about y and moved: its corner points along +x.
    const float k = std::sqrt(0.5f);
    Matrix4<float> m;
    setIdentity(m);
    m(0, 0) = k, m(0, 2) = -k, m(2, 0) = k, m(2, 2) = k;
    BoxIntersector turned;
    turned.setCentre(V3(5, 0, 0));
    turned.setHalfExtents(V3(1, 1, 1));
    turned.setOrientation(m);
    // The expected values show that axis 0 is the matrix's first row, (k, 0, -k).
    EXPECT_NEAR(k, turned.getAxis(0).x, 1e-6f);
    EXPECT_NEAR(-k, turned.getAxis(0).z, 1e-6f);
    // Turned 45 degrees, the cube's corner reaches sqrt(2) = 2k from its centre along x, so the
    // contacts are 5 ∓ 1.414.
    expectContacts(turned, {"turned", V3(0, 0, 0), V3(10, 0, 0), {V3(5 - 2 * k, 0, 0), V3(5 + 2 * k, 0, 0)}});
    // In the xz plane the turned cube is a diamond whose corners lie 1.414 from its centre, so a
    // line at z = 1.5 passes outside it.
    expectContacts(turned, {"turned miss", V3(0, 0, 1.5f), V3(10, 0, 1.5f), {}});
}

TEST(Intersectors, ASegmentOfZeroLengthMeetsNoBoxOrSphereWhileThePlaneLooksOnlyAtItsEnd)
{
    struct Case
    {
        const char* what;
        Reference<Intersector> shape;
        V3 point;
        std::vector<V3> expected;
    };
    // Each case uses from equal to to. The sphere and the box report nothing even for a point
    // inside or on their surface, while the plane still pushes a point below it up to its foot.
    const Case cases[] = {
        {"inside the sphere", new SphereIntersector(V3(0, 0, 0), 1.0f), V3(0.2f, 0, 0), {}},
        {"on the sphere", new SphereIntersector(V3(0, 0, 0), 1.0f), V3(1, 0, 0), {}},
        {"inside the box", new BoxIntersector(V3(0, 0, 0), V3(1, 1, 1)), V3(0.2f, 0, 0), {}},
        {"on the box", new BoxIntersector(V3(0, 0, 0), V3(1, 1, 1)), V3(1, 0.5f, 0), {}},
        {"below the plane", new PlaneIntersector(Plane<float>(0, 1, 0, 0)), V3(0.2f, -0.5f, 3), {V3(0.2f, 0, 3)}},
        {"above the plane", new PlaneIntersector(Plane<float>(0, 1, 0, 0)), V3(0.2f, 0.5f, 3), {}},
    };
    for (const Case& c : cases)
        expectContacts(*c.shape, {c.what, c.point, c.point, c.expected});
}

// The shapes are shared by the spring systems of several work-item chains:
// every thread must get the contacts of its own query.
TEST(Intersectors, ThreadsQueryingOneShapeAtOnceEachGetTheirOwnContacts)
{
    Reference<Intersector> shapes[] = {Reference<Intersector>(new SphereIntersector(V3(0, 0, 0), 1.0f)),
                                       Reference<Intersector>(new BoxIntersector(V3(0, 0, 0), V3(1, 1, 1)))};
    for (const Reference<Intersector>& shape : shapes)
    {
        const Intersector* s = shape.get();
        // Counts failed checks across the threads; the test passes only if it stays 0.
        std::atomic<int> wrong(0);
        std::atomic<bool> go(false);
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
        {
            // Each thread spins until go is set, so the queries start together instead of one
            // after another.
            threads.emplace_back([s, t, &wrong, &go] {
                while (!go.load())
                    std::this_thread::yield();
                // Each thread crosses the shape along its own line: its own
                // entry x and its own height y; odd threads miss it.
                float y = t % 2 ? 3.0f : -0.8f + 0.3f * float(t);
                // Even threads run at y = -0.8, -0.2 and 0.4, inside both unit shapes; odd threads
                // run at y = 3 and must miss.
                for (int i = 0; i < 20000; ++i)
                {
                    Contacts contacts;
                    bool hit = s->intersect(V3(-5, y, 0), V3(5, y, 0), contacts);
                    // A wrong result is a mismatched hit flag, a contact off the thread's own
                    // height, an entry past x = 0 or an exit before it. Any of these would mean
                    // another thread's query leaked into this one.
                    if (hit != (t % 2 == 0) || (hit && (contacts.points[0].y != y || contacts.points[1].y != y ||
                                                        contacts.points[0].x > 0.0f || contacts.points[1].x < 0.0f)))
                        ++wrong;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(0, wrong.load());
    }
}
