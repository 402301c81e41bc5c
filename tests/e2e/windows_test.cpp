// SPDX-License-Identifier: MIT
// pelk-viewer.exe, the Windows build, as a user meets it under Wine: on a
// private X server, fed real input through XTest, its standard output read
// from a pipe, and held to the same echo cases as the Linux build. What
// differs because of the platform is named where it is checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shared_cases.h"
#include "support/viewer_session.h"

namespace {

// The build's own prefix, unless WINEPREFIX names another.
std::string winePrefix()
{
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix && *prefix ? prefix : PELK_WINE_PREFIX_DEFAULT;
}

SessionOptions underWine(bool windowManager = false)
{
    SessionOptions options;
    options.windowManager = windowManager;
    options.wrapper = {"env", "WINEPREFIX=" + winePrefix(), "WINEDEBUG=-all", "wine"};
    options.separateMoves = true;
    return options;
}

// Each test gets a wineserver of its own: one left from the last test would
// still hold on to that test's X server, gone by now.
struct FreshWineserver {
    FreshWineserver() { stopWineserver(); }
    ~FreshWineserver() { stopWineserver(); }
    static void stopWineserver()
    {
        Child server = spawn({"wineserver", "-k"}, {"WINEPREFIX=" + winePrefix()});
        if (waitFor(server.pid, 10000) == -1)
            stop(server.pid);
        for (int fd : {server.out, server.err})
            if (fd >= 0)
                close(fd);
    }
};

class OnWindows : public ::testing::Test {
protected:
    FreshWineserver wineserver;  // first in, last out: outlives the viewer
    ViewerSession viewer{underWine()};
};

// The frame, not the drawing area, goes to (500, 200) on Windows: the
// drawing area sits inside the border and the title bar of Wine's theme.
TEST_F(OnWindows, OpensWithItsDrawingAreaInsideAFrameAtItsPosition)
{
    ASSERT_EQ(viewer.failure(), "");
    Geometry g = viewer.geometry();
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 560);
    EXPECT_EQ(g.x, 500 + 4);
    EXPECT_EQ(g.y, 200 + 23);
}

// A fresh wineserver puts the pointer at the screen's centre, over the new
// window, and Windows tells a window that appears under the pointer of a
// move there: one line that Linux does not write.
TEST_F(OnWindows, StartsWithOneMoveToTheScreensCentre)
{
    ASSERT_EQ(viewer.failure(), "");
    Geometry g = viewer.geometry();
    const int x = viewer.screenWidth() / 2 - g.x, y = viewer.screenHeight() / 2 - g.y;
    EXPECT_EQ(viewer.settle(),
              "Mouse moved at (" + std::to_string(x) + ", " + std::to_string(y) + ")\n");
}

TEST_F(OnWindows, ShowsTheModelOnEachBackground)
{
    ASSERT_EQ(viewer.failure(), "");
    expectModelOnEachBackground(viewer);
}

class EchoOnWindows : public OnWindows {
protected:
    void SetUp() override
    {
        ASSERT_EQ(viewer.failure(), "");
        viewer.focus();
        viewer.pointer(120, 45);
        viewer.settle();  // the first move and the one into the window
    }
};

TEST_F(EchoOnWindows, CharacterKeyPresses)
{
    runCases(viewer, characterKeyCases(), Platform::Windows);
}

TEST_F(EchoOnWindows, PositionFollowsThePointerInsideTheWindow)
{
    runCases(viewer, positionCases(), Platform::Windows);
}

TEST_F(EchoOnWindows, ActionLettersActOnRelease)
{
    runCases(viewer, actionLetterCases(), Platform::Windows);
}

TEST_F(EchoOnWindows, SpecialKeys) { runCases(viewer, specialKeyCases(), Platform::Windows); }

TEST_F(EchoOnWindows, Mouse) { runCases(viewer, mouseCases(), Platform::Windows); }

// Escape ends it at once; standard error then holds nothing but the
// toolkit's start-up warning, which it gives on Windows whenever DISPLAY is
// set (it hands the variable to CreateDC as a device name, which fails). Only
// standard output is switched to binary: standard error keeps the C
// runtime's text mode and its "\r\n".
TEST_F(OnWindows, EscapeEndsItWithStatusZeroAndOnlyTheToolkitsWarning)
{
    ASSERT_EQ(viewer.failure(), "");
    expectEscapeEndsItSilently(viewer);

    // freeglut (PROGRAM): fgPlatformInitialize: CreateDC failed, ...
    const std::string head = "freeglut (";
    const std::string tail = "): fgPlatformInitialize: CreateDC failed, Screen size info may be "
                             "incorrect\r\nThis is quite likely caused by a bad '-display' "
                             "parameter\r\n";
    const std::string err = viewer.errors();
    ASSERT_GT(err.size(), head.size() + tail.size()) << "standard error: " << err;
    const std::string program = err.substr(head.size(), err.size() - head.size() - tail.size());
    EXPECT_EQ(err.substr(0, head.size()), head) << "standard error: " << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << "standard error: " << err;
    EXPECT_EQ(program.find('\n'), std::string::npos) << "standard error: " << err;
    EXPECT_NE(program.find("pelk-viewer.exe"), std::string::npos) << "standard error: " << err;
}

// Echoes that cannot be written are lost, and the viewer runs on: keys
// still act and Escape still ends it normally.
TEST_F(OnWindows, RunsOnWhenItsConsoleReaderHasGone)
{
    ASSERT_EQ(viewer.failure(), "");
    viewer.closeStdoutPipe();
    expectRunsOnWithoutItsConsole(viewer, 20);
}

TEST(OnWindowsUnderWindowManager, ClosingTheWindowEndsItWithStatusZero)
{
    FreshWineserver wineserver;
    ViewerSession viewer{underWine(true)};
    ASSERT_EQ(viewer.failure(), "");
    viewer.closeThroughWindowManager();
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

}  // namespace
