// The demo's timeline as the production attaches it: names, beats and order,
// read back from the part manager without initiating anything.
#include "overlay/overlay.h"
#include "partmanager.h"
#include "tarsen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct ScheduledPart
{
    const char* name;
    float start;
    float stop;
};

// In attach order, which is also the order of drawing within a frame.
const ScheduledPart SCHEDULE[] = {
    {"Intro", 0.0f, 132.0f},
    {"PrepareToFight", 132.0f, 244.0f},
    {"TheSkies", 244.0f, 292.0f},
    {"TheSentinel", 292.0f, 360.0f},
    {"TheGun", 360.0f, 438.0f},
    {"TheFight", 438.0f, 591.0f},
    {"Overlay(overlayImages)", 424.0f, 591.0f},
};

class ScheduleTest : public ::testing::Test
{
protected:
    // PartManager keeps the attached parts at class level, so terminating after each test stops
    // the next createParts from adding to the previous list.
    void TearDown() override { PartManager::terminate(); }
};
}

TEST_F(ScheduleTest, PartsAreAttachedWithTheirNamesAndBeatsInScheduleOrder)
{
    Tarsen tarsen;
    ASSERT_TRUE(tarsen.createParts());
    const std::vector<PartManager::TimedPart>& parts = PartManager::getTimedParts();
    // Seven entries. A part added or dropped fails here, before the per-index checks.
    const size_t count = sizeof(SCHEDULE) / sizeof(SCHEDULE[0]);
    ASSERT_EQ(count, parts.size());
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(SCHEDULE[i].name, parts[i].m_name) << i;
        EXPECT_EQ(SCHEDULE[i].start, parts[i].m_start) << SCHEDULE[i].name;
        EXPECT_EQ(SCHEDULE[i].stop, parts[i].m_stop) << SCHEDULE[i].name;
        EXPECT_TRUE(parts[i].m_part != nullptr) << SCHEDULE[i].name;
    }
    // The song ends with the last stop.
    float end = 0.0f;
    for (const PartManager::TimedPart& part : parts)
        end = std::max(end, part.m_stop);
    EXPECT_EQ(591.0f, end);
}

TEST_F(ScheduleTest, TheOverlayIsLastWithBothTitleCardsAndTheirFades)
{
    Tarsen tarsen;
    ASSERT_TRUE(tarsen.createParts());
    const std::vector<PartManager::TimedPart>& parts = PartManager::getTimedParts();
    ASSERT_FALSE(parts.empty());
    // The overlay starts at 424, before TheFight, yet is attached last, which by the schedule's
    // order puts it over the other parts in each frame. dynamic_cast yields null if the last part
    // is not an Overlay.
    const Overlay* overlay = dynamic_cast<const Overlay*>(parts.back().m_part.get());
    ASSERT_TRUE(overlay != nullptr) << parts.back().m_name;

    const std::vector<OverlayImage>& images = overlay->getImages();
    ASSERT_EQ(2u, images.size());
    const OverlayImage expected[] = {
        OverlayImage("fuckings", 424.0f, 438.0f, 0.1f, 0.5f),
        OverlayImage("tarsen", 566.0f, 591.0f, 0.1f, 0.5f),
    };
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(expected[i].name, images[i].name);
        EXPECT_EQ(expected[i].start, images[i].start) << expected[i].name;
        EXPECT_EQ(expected[i].stop, images[i].stop) << expected[i].name;
        EXPECT_EQ(expected[i].fadeIn, images[i].fadeIn) << expected[i].name;
        EXPECT_EQ(expected[i].fadeOut, images[i].fadeOut) << expected[i].name;
    }
    // Each card lies inside the overlay's own interval.
    EXPECT_LE(parts.back().m_start, images.front().start);
    EXPECT_GE(parts.back().m_stop, images.back().stop);
}
