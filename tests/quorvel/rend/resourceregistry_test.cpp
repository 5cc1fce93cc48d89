/*
 * Tests the ResourceRegistry template directly, using a small Object subclass that counts its own
 * destructions. The tests cover first-wins adds, case-sensitive lookup, the shared null reference
 * handed back on a miss, release of objects by remove and terminate, and reportUnheld. Each test
 * ends with terminate so no registry references outlive it.
 */
#include "rend/resourceregistry.h"

#include "core/object.h"
#include "logcapture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// When destroyed, a Thing increments the counter it points at, so tests can see when the
// registry's last reference is dropped.
class Thing : public Object
{
public:
    // With the default null counter, destruction is simply not counted.
    explicit Thing(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Thing() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

private:
    int* m_destroyed;
};
}

TEST(ResourceRegistry, FirstRegistrationWins)
{
    ResourceRegistry<Thing> registry;
    Reference<Thing> x(new Thing), y(new Thing);
    registry.add("a", x);
    registry.add("a", y);
    EXPECT_EQ(x, registry.get("a"));
    // The refused add does not increase the count.
    EXPECT_EQ(1, registry.getCount());
    // The refused object is not held.
    EXPECT_EQ(1, y->getReferenceCount());
    registry.terminate();
}

TEST(ResourceRegistry, NamesAreCaseSensitive)
{
    ResourceRegistry<Thing> registry;
    registry.add("Name", new Thing);
    EXPECT_NE(nullptr, (registry.get("Name")).get());
    EXPECT_EQ(nullptr, (registry.get("name")).get());
    registry.terminate();
}

TEST(ResourceRegistry, MissingNamesGiveTheSharedNullReference)
{
    ResourceRegistry<Thing> registry;
    // get returns a reference. Every miss returns the same shared null reference object, whatever
    // the name.
    Reference<Thing>& miss = registry.get("none");
    EXPECT_EQ(nullptr, (miss).get());
    EXPECT_EQ(&miss, &registry.get("other"));

    // A caller writing into the shared reference does not turn the next miss into a hit.
    Reference<Thing> stray(new Thing);
    registry.get("none") = stray;
    // The next miss still reads null, even though the previous caller assigned into that same
    // object.
    EXPECT_EQ(nullptr, (registry.get("none")).get());

    registry.terminate();
    EXPECT_EQ(nullptr, (registry.get("none")).get());
}

TEST(ResourceRegistry, HoldsObjectsUntilRemovedOrTerminated)
{
    int destroyed = 0;
    ResourceRegistry<Thing> registry;
    registry.add("a", new Thing(&destroyed));
    registry.add("b", new Thing(&destroyed));
    registry.add("c", new Thing(&destroyed));
    EXPECT_EQ(0, destroyed);
    // The registry is the only holder, so the count is 1.
    EXPECT_EQ(1, registry.get("a")->getReferenceCount());

    registry.remove("a");
    // remove drops the registry's only reference to a, which destroys it at once.
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, (registry.get("a")).get());
    // remove is also called with a name that was never added.
    registry.remove("never-added");

    Reference<Thing> kept = registry.get("b");
    registry.terminate();
    // terminate destroys c, which only the registry held, but not b, which kept still holds, so 2
    // are destroyed.
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(0, registry.getCount());
    kept = nullptr;
    // Dropping kept destroys b, the third.
    EXPECT_EQ(3, destroyed);
}

TEST(ResourceRegistry, ReportNamesOnlyEntriesNothingElseHolds)
{
    testsupport::LogCapture log("registry_report");
    ResourceRegistry<Thing> registry;
    Reference<Thing> held(new Thing);
    registry.add("held", held);
    registry.add("loose1", new Thing);
    registry.add("loose2", new Thing);
    // The prefix passed here starts each reported line.
    registry.reportUnheld("del ");
    std::vector<std::string> lines = log.lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((std::vector<std::string>{"del loose1", "del loose2"}), lines);
    // Reporting erases nothing.
    EXPECT_EQ(3, registry.getCount());
    registry.terminate();
}
