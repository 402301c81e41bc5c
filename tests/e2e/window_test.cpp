// SPDX-License-Identifier: MIT
// The window as a person sees it: where it opens, its buffers, full screen
// and closing under a real window manager, what it shows.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "shared/checks.h"
#include "support/glx_visual.h"
#include "support/viewer_session.h"

namespace {

using namespace std::string_literals;

struct Arguments {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const Arguments& a, std::ostream* out) { *out << a.name; }

class OpensAtItsOwnGeometry : public ::testing::TestWithParam<Arguments> {};

TEST_P(OpensAtItsOwnGeometry, WhateverTheCommandLine)
{
    ViewerSession viewer(SessionOptions().withArgs(GetParam().args));
    ASSERT_EQ(viewer.failure(), "");
    Geometry g = viewer.geometry();
    EXPECT_EQ(g.x, 500);
    EXPECT_EQ(g.y, 200);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 560);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OpensAtItsOwnGeometry,
    ::testing::Values(Arguments{"None", {}}, Arguments{"Geometry", {"-geometry", "300x300+10+10"}},
                      Arguments{"NotTheToolkits", {"--verbose", "model.obj", "-x"}},
                      Arguments{"Both", {"-geometry", "800x100-0-0", "extra"}}),
    [](const ::testing::TestParamInfo<Arguments>& a) { return std::string(a.param.name); });

TEST(Window, IsSingleBufferedRgbaWithDepth)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    const GlxVisual v = glxVisualOf(viewer.display(), viewer.window());
    ASSERT_EQ(v.problem, "");
    EXPECT_EQ(v.doubleBuffer, 0) << show(v);
    EXPECT_EQ(v.rgba, 1) << show(v);
    EXPECT_GT(v.depthBits, 0) << show(v);
}

TEST(Picture, ModelInItsColoursOnTheBackgroundEachLetterSets)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    expectModelOnEachBackground(viewer);
}

class UnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(viewer.failure(), "");
        opened = viewer.geometry();
    }
    ViewerSession viewer{SessionOptions().withWindowManager()};
    Geometry opened{};
};

TEST_F(UnderWindowManager, F11CoversTheScreenAndComesBackWhereItOpened)
{
    // The window manager puts its frame's corner at (500, 200), so the
    // drawing area opens a border and a title bar further in.
    expectF11CoversTheScreenAndComesBack(viewer, opened);
}

TEST_F(UnderWindowManager, ClosingTheWindowEndsTheViewerWithStatusZero)
{
    viewer.closeThroughWindowManager();
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

}  // namespace
