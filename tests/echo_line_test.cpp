// SPDX-License-Identifier: MIT
// The echo on a console that takes only part of a line, or none of it: each
// line that gets through starts on a line of its own.
#include <gtest/gtest.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "support/toolkit.h"
#include "viewer.h"

namespace {

// Standard output on a disk with `room` bytes left: a write takes what
// fits and fails for the rest, as write(2) does on a full file system, and
// the flush after it fails too, as fflush reports a write that did not get
// all out (which sets the stream's badbit).
class FillingDisk : public std::streambuf {
public:
    std::string text;
    std::size_t room = 0;
    std::size_t flushes = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::size_t taken = std::min(room, std::size_t(n));
        text.append(s, taken);
        room -= taken;
        short_ = taken < std::size_t(n);
        return std::streamsize(taken);
    }
    int_type overflow(int_type) override { return traits_type::eof(); }
    int sync() override
    {
        ++flushes;
        return short_ ? -1 : 0;
    }

private:
    bool short_ = false;
};

// Events one after another, each with the room the disk has when it comes.
struct Step {
    int x;
    std::size_t room;
};
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string file;  // what the disk holds at the end
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TornLine : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { resetViewer(); }
};

TEST_P(TornLine, TheNextLineStartsAfreshAndEveryWholeLineStaysWhole)
{
    FillingDisk disk;
    std::streambuf* saved = std::cout.rdbuf(&disk);
    auto move = [&disk](std::size_t room, int x, int y) {
        disk.room = room;
        motionPassive(x, y);
    };
    for (const Step& step : GetParam().steps) {
        move(step.room, step.x, 10);
        // A failed write loses that line only: the stream is usable again.
        EXPECT_TRUE(std::cout.good()) << "after the echo of the move to x = " << step.x;
    }
    // Room again: a last line, which also leaves no torn state behind.
    move(1000, 1, 1);
    const bool good = std::cout.good();
    std::cout.rdbuf(saved);
    std::cout.clear();
    EXPECT_TRUE(good) << "after the last echo";
    // A stream left failed would skip the flush of every later line.
    EXPECT_EQ(disk.flushes, GetParam().steps.size() + 1) << "lines flushed";
    EXPECT_EQ(disk.text, GetParam().file);
}

// "Mouse moved at (100, 10)\n" is 25 bytes.
INSTANTIATE_TEST_SUITE_P(
    Disks, TornLine,
    ::testing::Values(
        Case{"RoomForEveryLine",
             {{100, 1000}, {200, 1000}},
             "Mouse moved at (100, 10)\nMouse moved at (200, 10)\nMouse moved at (1, 1)\n"},
        Case{"FullBeforeALine",
             {{100, 25}, {200, 0}},
             "Mouse moved at (100, 10)\nMouse moved at (1, 1)\n"},
        Case{"FullInTheMiddleOfALine",
             {{100, 1000}, {200, 16}},
             "Mouse moved at (100, 10)\nMouse moved at (\nMouse moved at (1, 1)\n"},
        Case{"TornThenFullAgain", {{100, 10}, {200, 0}}, "Mouse move\nMouse moved at (1, 1)\n"},
        Case{"TornTwice", {{100, 10}, {200, 5}}, "Mouse move\nMous\nMouse moved at (1, 1)\n"},
        Case{"RoomOnlyForTheLineBreakThatEndsTheFragment",
             {{100, 10}, {200, 1}},
             "Mouse move\nMouse moved at (1, 1)\n"},
        Case{"AllButTheLineBreak",
             {{100, 24}},
             "Mouse moved at (100, 10)\nMouse moved at (1, 1)\n"}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
