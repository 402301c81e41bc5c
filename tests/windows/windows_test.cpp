// SPDX-License-Identifier: MIT
// pelk-viewer.exe, the Windows build, as a user meets it under Wine: on a
// private X server, fed real input through XTest, its standard output read
// from a pipe, and held to the same echo cases as the Linux build. What
// differs because of the platform is named where it is checked.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "support/timing.h"
#include "support/viewer_session.h"
#include "support/wine.h"
#include "support/xwindow.h"
#include "window_icon.h"

namespace {

// The build's own prefix, unless WINEPREFIX names another.
std::string winePrefix()
{
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix && *prefix ? prefix : PELK_WINE_PREFIX_DEFAULT;
}

SessionOptions underWine(bool windowManager = false)
{
    return SessionOptions().underWine(winePrefix()).withWindowManager(windowManager);
}

class OnWindows : public ::testing::Test {
protected:
    FreshWineserver wineserver{winePrefix()};  // first in, last out: outlives the viewer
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
    const Geometry g = viewer.geometry(), screen = viewer.screen();
    const int x = screen.width / 2 - g.x, y = screen.height / 2 - g.y;
    EXPECT_EQ(viewer.settle(),
              "Mouse moved at (" + std::to_string(x) + ", " + std::to_string(y) + ")\n");
}

using timing::waitUntil;

// Icons as _NET_WM_ICON holds them: for each, its width, its height, then
// its pixels as 0xAARRGGBB. Keyed by width.
std::map<unsigned long, std::vector<unsigned long>> iconsBySize(const unsigned long* data,
                                                                std::size_t length)
{
    std::map<unsigned long, std::vector<unsigned long>> icons;
    for (std::size_t at = 0; at + 2 <= length;) {
        const unsigned long width = data[at], height = data[at + 1];
        const std::size_t end = at + 2 + width * height;
        if (end > length)
            break;
        // Xlib hands format-32 data over as longs, sign-extended on 64 bits.
        std::vector<unsigned long>& pixels = icons[width];
        for (std::size_t i = at + 2; i < end; ++i)
            pixels.push_back(data[i] & 0xffffffffUL);
        at = end;
    }
    return icons;
}

// Wine hands the window class's icon (freeglut's GLUT_ICON resource) to the
// desktop as _NET_WM_ICON, in the sizes it loads: the big and the small
// icon. Each must be the model's picture, the same the Linux build gives its
// window, pixel for pixel but for rounding.
TEST_F(OnWindows, WindowCarriesTheModelAsItsIcon)
{
    ASSERT_EQ(viewer.failure(), "");
    std::vector<unsigned long> property;
    waitUntil(
        [&] {
            property = cardinalProperty(viewer.display(), viewer.window(), "_NET_WM_ICON");
            return !property.empty();
        },
        5000, 50);
    ASSERT_FALSE(property.empty()) << "the window has no _NET_WM_ICON";

    const auto shown = iconsBySize(property.data(), property.size());
    const auto model = iconsBySize(windowIcon, windowIconLength);
    ASSERT_TRUE(shown.count(32)) << "no 32 x 32 icon among " << shown.size();
    for (const auto& [size, pixels] : shown) {
        ASSERT_TRUE(model.count(size)) << "an icon of " << size << " pixels, a size not drawn";
        const std::vector<unsigned long>& expected = model.at(size);
        ASSERT_EQ(pixels.size(), expected.size()) << size << " pixels wide";
        int worst = 0;
        std::size_t where = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (int shift : {0, 8, 16, 24}) {
                const int a = int((pixels[i] >> shift) & 0xff);
                const int b = int((expected[i] >> shift) & 0xff);
                if (std::abs(a - b) > worst) {
                    worst = std::abs(a - b);
                    where = i;
                }
            }
        EXPECT_LE(worst, 2) << size << " x " << size << " icon, pixel (" << where % size << ", "
                            << where / size << "): 0x" << std::hex << pixels[where]
                            << ", the model's 0x" << expected[where];
    }
}

TEST_F(OnWindows, ShowsTheModelOnEachBackground)
{
    ASSERT_EQ(viewer.failure(), "");
    expectModelOnEachBackground(viewer);
}

// The first move, to the screen's centre, goes with the moves into the
// window before the first case.
class EchoOnWindows : public OnWindows {
protected:
    void SetUp() override { ASSERT_EQ(viewer.failure(), ""); }
};

TEST_F(EchoOnWindows, CharacterKeyPresses) { runCases(viewer, characterKeyCases()); }

TEST_F(EchoOnWindows, PositionFollowsThePointerInsideTheWindow)
{
    runCases(viewer, positionCases());
}

TEST_F(EchoOnWindows, ActionLettersActOnRelease) { runCases(viewer, actionLetterCases()); }

TEST_F(EchoOnWindows, SpecialKeys) { runCases(viewer, specialKeyCases()); }

TEST_F(EchoOnWindows, Mouse) { runCases(viewer, mouseCases()); }

// Wine turns the X server's auto-repeat into repeated key-down messages,
// which the toolkit drops while F1 has switched repeats off.
TEST_F(EchoOnWindows, HeldKeysRepeatUntilF1SwitchesRepeatsOff)
{
    expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(viewer, 120, 45);
}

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

class OnWindowsUnderWindowManager : public ::testing::Test {
protected:
    FreshWineserver wineserver{winePrefix()};
    ViewerSession viewer{underWine(true)};
};

TEST_F(OnWindowsUnderWindowManager, ClosingTheWindowEndsItWithStatusZero)
{
    ASSERT_EQ(viewer.failure(), "");
    viewer.closeThroughWindowManager();
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

// Full screen is the toolkit's own on Windows (a frameless window the size
// of the monitor), and leaving it gives back the frame and the 600 x 560
// drawing area where it opened.
TEST_F(OnWindowsUnderWindowManager, F11CoversTheScreenAndComesBackWhereItOpened)
{
    ASSERT_EQ(viewer.failure(), "");
    expectF11CoversTheScreenAndComesBack(viewer, viewer.geometry());
}

// Started as a double click starts it (through the shell, with no console
// to inherit), the viewer gets a console window of its own, titled with the
// program's path, and the echo goes there. Closing that window ends the
// viewer: its process and its window go.
TEST(OnWindowsFromExplorer, ClosingItsConsoleWindowEndsIt)
{
    FreshWineserver wineserver{winePrefix()};
    SessionOptions options = underWine(true);
    options.wrapper.insert(options.wrapper.end(), {"start", "/unix"});
    ViewerSession viewer{options};
    ASSERT_EQ(viewer.failure(), "");
    const std::vector<unsigned long> pid =
        cardinalProperty(viewer.display(), viewer.window(), "_NET_WM_PID");
    ASSERT_EQ(pid.size(), 1u) << "the viewer's window has no _NET_WM_PID";
    const auto viewerPid = pid_t(pid[0]);

    std::string title = "Z:" + viewerPath();
    std::replace(title.begin(), title.end(), '/', '\\');
    Window console = 0;
    waitUntil(
        [&] {
            console = findWindowByName(viewer.display(), DefaultRootWindow(viewer.display()),
                                       title.c_str());
            return console != 0;
        },
        10000, 50);
    ASSERT_NE(console, 0u) << "no console window titled " << title;
    // The echo goes to the console, not to the standard output it was given.
    viewer.focus();
    viewer.tap("a");
    EXPECT_EQ(viewer.readUntil("Pressed key", 1000), "[no Pressed key within 1000 ms]");

    sendToRoot(viewer.display(), console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    XSync(viewer.display(), False);

    const bool ended = waitUntil([&] { return kill(viewerPid, 0) != 0; }, 10000, 50);
    EXPECT_TRUE(ended) << "the viewer (process " << viewerPid << ") runs on";
    EXPECT_EQ(
        findWindowByName(viewer.display(), DefaultRootWindow(viewer.display()), "01~ Pelk Viewer"),
        0u);
}

}  // namespace
