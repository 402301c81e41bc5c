// SPDX-License-Identifier: MIT
// The polls every test waits with: how often they ask, and when they stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/timing.h"

namespace {

using timing::Clock;
using timing::waitUntil;

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(WaitUntil, StopsAtTheFirstYes)
{
    int asked = 0;
    const auto start = Clock::now();
    EXPECT_TRUE(waitUntil([&] { return ++asked == 3; }, 10000, 10));
    EXPECT_EQ(asked, 3);
    EXPECT_LT(msSince(start), 5000);
}

TEST(WaitUntil, AsksOnceMoreAtTheDeadline)
{
    int asked = 0;
    EXPECT_FALSE(waitUntil([&] { return ++asked, false; }, 0, 10));
    EXPECT_EQ(asked, 1);
    const auto start = Clock::now();
    asked = 0;
    EXPECT_FALSE(waitUntil([&] { return ++asked, false; }, 100, 30));
    EXPECT_GE(msSince(start), 100);
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 5);
}

TEST(SettledValue, IsTheValueOnceItStaysTheSame)
{
    int reads = 0;
    // Changes on each of the first five reads, then stays.
    const int value = timing::settledValue([&] { return std::min(++reads, 5); }, 100, 10000);
    EXPECT_EQ(value, 5);
    EXPECT_GE(reads, 6);
}

TEST(SettledValue, IsTheLastReadWhenItNeverSettles)
{
    int reads = 0;
    const auto start = Clock::now();
    const int value = timing::settledValue([&] { return ++reads; }, 1000, 200);
    EXPECT_EQ(value, reads);
    EXPECT_LT(msSince(start), 1000);
}

}  // namespace
