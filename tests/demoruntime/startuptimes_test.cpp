/*
 * Measures a startup split into named steps. Each mark records the time since the previous mark,
 * describe formats the total and each step to hundredths of a second, and start clears the steps.
 * The test parses the summary with sscanf and uses %n to prove nothing follows the closing
 * parenthesis.
 */
#include "startuptimes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

TEST(StartupTimesTest, TheSummaryNamesEachStepInOrderAndTheirSumIsTheTotal)
{
    StartupTimes times;
    // With no marks the summary is the total alone.
    EXPECT_EQ("Read in 0.00 s", times.describe("Read in"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    times.mark("first");
    times.mark("second");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    times.mark("third");
    std::string text = times.describe("Started up in");
    double total = -1.0, first = -1.0, second = -1.0, third = -1.0;
    int end = 0;
    // %n is not counted among the four conversions; it stores how many characters were consumed.
    ASSERT_EQ(4, std::sscanf(text.c_str(), "Started up in %lf s (first %lf, second %lf, third %lf)%n", &total, &first,
                             &second, &third, &end))
        << text;
    EXPECT_EQ(text.size(), static_cast<size_t>(end)) << text;
    EXPECT_GE(first, 0.03);
    EXPECT_GE(third, 0.02);
    // Each figure is rounded to hundredths, so their sum can differ slightly from the printed
    // total.
    EXPECT_NEAR(total, first + second + third, 0.02);
    // The summary rounds to hundredths.
    EXPECT_GE(times.getSeconds() + 0.005, total);

    // A new start forgets the steps.
    times.start();
    EXPECT_EQ("Read in 0.00 s", times.describe("Read in"));
}
