#include "letterbox.h"

#include <gtest/gtest.h>

TEST(LetterboxTest, CentresTheLargestRectangleOfTheAspect)
{
    struct Case
    {
        int width, height;
        float aspectWidth, aspectHeight;
        ViewportRect expected;
    };
    const Case cases[] = {
        // A window twice as wide as the target (relative aspect 2): bars left and right.
        {1000, 600, 5.0f, 6.0f, {250, 0, 500, 600}},
        // A window half as wide (relative aspect 0.5): bars above and below.
        {1000, 600, 10.0f, 3.0f, {0, 150, 1000, 300}},
        {1280, 720, 16.0f, 9.0f, {0, 0, 1280, 720}},
        {1920, 1200, 16.0f, 9.0f, {0, 60, 1920, 1080}},
        {1024, 768, 16.0f, 9.0f, {0, 96, 1024, 576}},
        // Nothing usable to work with: the whole window.
        {800, 600, 0.0f, 9.0f, {0, 0, 800, 600}},
        {800, 600, 16.0f, 0.0f, {0, 0, 800, 600}},
        {800, 0, 16.0f, 9.0f, {0, 0, 800, 0}},
    };
    for (const Case& c : cases)
    {
        ViewportRect got;
        computeLetterboxViewport(got, c.width, c.height, c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(c.expected.x, got.x) << c.width << "x" << c.height;
        EXPECT_EQ(c.expected.y, got.y) << c.width << "x" << c.height;
        EXPECT_EQ(c.expected.width, got.width) << c.width << "x" << c.height;
        EXPECT_EQ(c.expected.height, got.height) << c.width << "x" << c.height;
    }
}
