/*
 * Checks the intrusive reference counting that Reference performs over Object. A Probe adds one to
 * an int owned by the test each time its destructor runs, so each test can see exactly when the
 * last Reference let go of the object. Object::getNumObjects is compared with a baseline taken at
 * the start, because other live objects may already exist in the process.
 */
#include "core/object.h"
#include "core/reference.h"

#include <gtest/gtest.h>

namespace
{
struct Probe : Object
{
    // The counter belongs to the test and must outlive the Probe, which keeps only its address.
    explicit Probe(int* deletions) : m_deletions(deletions) {}
    ~Probe() override { ++*m_deletions; }
    int* m_deletions;
};

// Derived gives the same object a second static type, so a base Reference built from the raw
// pointer can be shown to join the existing count.
struct Derived : Probe
{
    using Probe::Probe;
};
}

TEST(Reference, CountsCopiesAndDeletesOnceWhenLastGoes)
{
    int deletions = 0;
    int32_t before = Object::getNumObjects();
    {
        Reference<Probe> a(new Probe(&deletions));
        EXPECT_EQ(1, a->getReferenceCount());
        EXPECT_EQ(before + 1, Object::getNumObjects());
        {
            Reference<Probe> b(a);
            EXPECT_EQ(2, a->getReferenceCount());
            EXPECT_TRUE(a == b);
        }
        EXPECT_EQ(0, deletions);
        EXPECT_EQ(1, a->getReferenceCount());
    }
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(before, Object::getNumObjects());
}

TEST(Reference, AssigningNullDeletesAndNullOnNullIsHarmless)
{
    int deletions = 0;
    Reference<Probe> a(new Probe(&deletions));
    a = nullptr;
    EXPECT_EQ(1, deletions);
    EXPECT_TRUE(!a);
    a = nullptr;
    EXPECT_EQ(1, deletions);
}

TEST(Reference, SelfAssignmentKeepsTheObjectAlive)
{
    int deletions = 0;
    Reference<Probe> a(new Probe(&deletions));
    // Neither self-assignment form, from a Reference or from its own raw pointer, may delete the
    // object or change the count from one; releasing before retaining would destroy the object
    // here.
    a = a;
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, a->getReferenceCount());
    a = a.get();
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, a->getReferenceCount());
}

TEST(Reference, AssigningAnotherReleasesTheOldAndRetainsTheNew)
{
    int deletedA = 0, deletedB = 0;
    Reference<Probe> a(new Probe(&deletedA));
    Reference<Probe> b(new Probe(&deletedB));
    a = b;
    EXPECT_EQ(1, deletedA);
    EXPECT_EQ(0, deletedB);
    EXPECT_EQ(2, b->getReferenceCount());
}

TEST(Reference, BaseReferenceFromRawPointerSharesTheObject)
{
    int deletions = 0;
    Reference<Derived> derived(new Derived(&deletions));
    // Built from the raw pointer rather than from derived, the count still reaches two, so the
    // count lives in the object itself.
    Reference<Probe> base(derived.get());
    EXPECT_EQ(2, base->getReferenceCount());
    derived = nullptr;
    EXPECT_EQ(0, deletions);
    base = nullptr;
    EXPECT_EQ(1, deletions);
}
