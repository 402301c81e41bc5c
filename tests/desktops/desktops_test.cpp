// SPDX-License-Identifier: MIT
// The viewer under the desktops people run, one case each: X11 window
// managers on a private Xvfb, and Wayland compositors with the viewer on
// their Xwayland. Under each, the window maps and draws, keys echo and
// recolour, F11 covers the screen and comes back, and closing it through
// the desktop ends the viewer with status 0. What each desktop did goes to
// $PELK_DESKTOP_RESULTS/NAME.tsv, from which scripts/desktops-table makes
// the table of docs/desktops.md.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop.h"
#include "shared/checks.h"
#include "support/oracle.h"
#include "support/timing.h"
#include "support/viewer_session.h"

namespace {

using timing::Clock;
using namespace std::string_literals;

// Waits here are longer than on a bare X server: desktops animate, and a
// compositor's Xwayland lags behind.
constexpr int slow = 15000;

// The real viewer on the desktop's display, seen and driven from outside.
SessionOptions onDesktop(const Desktop& desktop)
{
    return SessionOptions()
        .onDisplay(desktop.displayName(), desktop.clientEnv())
        .withStartTimeout(30000);
}

void focus(ViewerSession& viewer, Focus how)
{
    if (how == Focus::Untouched)
        return;
    Geometry g = viewer.geometry();
    XTestFakeMotionEvent(viewer.display(), DefaultScreen(viewer.display()), g.x + 40, g.y + 40,
                         CurrentTime);
    if (how == Focus::FollowPointer)
        viewer.focus();
    else
        viewer.activate();
}

void close(ViewerSession& viewer, Closing how)
{
    if (how == Closing::NetCloseWindow)
        viewer.closeThroughWindowManager();
    else
        viewer.closeWithDeleteWindow();
}

const char* const i3Tiling = "# i3 config file (v4)\nfont pango:monospace 8\n";
// Matched by the window's class, as a user's rule for a program would be.
const char* const i3Floating = "# i3 config file (v4)\nfont pango:monospace 8\n"
                               "for_window [class=\"^pelk-viewer$\"] floating enable\n";

// Columns: name, title, package, launch, command, environment, session bus,
// EWMH, focus, closing, tiling, smoke case only, i3 configuration.
// clang-format off
const std::vector<DesktopKind> desktops = {
    {"Openbox", "openbox", "openbox", Launch::X11WindowManager, {"openbox", "--sm-disable"}, {},
     false, true, Focus::Activate, Closing::NetCloseWindow, false, false},
    {"Xfwm4", "xfwm4 (Xfce)", "xfwm4", Launch::X11WindowManager, {"xfwm4"}, {}, true, true,
     Focus::Activate, Closing::NetCloseWindow, false, false},
    {"Metacity", "metacity", "metacity", Launch::X11WindowManager, {"metacity"}, {}, true, true,
     Focus::Activate, Closing::NetCloseWindow, false, false},
    {"MutterX11", "mutter (GNOME) on X11", "mutter", Launch::X11WindowManager,
     {"mutter", "--x11", "--replace"}, {}, true, true, Focus::Activate, Closing::NetCloseWindow,
     false, false},
    {"KwinX11", "kwin (KDE) on X11", "kwin-x11", Launch::X11WindowManager,
     {"kwin_x11", "--replace"}, {"QT_QPA_PLATFORM=xcb"}, true, true, Focus::Activate,
     Closing::NetCloseWindow, false, false},
    {"I3Tiling", "i3, tiling", "i3-wm", Launch::X11WindowManager, {"i3", "-c", "{config}"}, {},
     false, true, Focus::Activate, Closing::NetCloseWindow, true, false, i3Tiling},
    {"I3Floating", "i3, floating rule for its class", "i3-wm", Launch::X11WindowManager,
     {"i3", "-c", "{config}"}, {}, false, true, Focus::Activate, Closing::NetCloseWindow, false,
     false, i3Floating},
    {"Twm", "twm (no EWMH)", "twm", Launch::X11WindowManager, {"twm"}, {}, false, false,
     Focus::FollowPointer, Closing::DeleteWindow, false, false},
    {"MutterWayland", "mutter (GNOME) on Wayland, Xwayland", "mutter", Launch::Compositor,
     {"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor",
      "1920x1080", "--wayland-display={socket}", "--", "{hold}"},
     {}, false, true, Focus::Activate, Closing::NetCloseWindow, false, false},
    {"KwinWayland", "kwin (KDE) on Wayland, Xwayland", "kwin-wayland", Launch::Compositor,
     {"dbus-run-session", "--", "{kwin_wayland}", "--virtual", "--xwayland", "--width", "1920",
      "--height", "1080", "--socket", "{socket}", "--no-lockscreen", "--exit-with-session",
      "{hold}"},
     {"QT_QPA_PLATFORM=wayland"}, false, true, Focus::Activate, Closing::NetCloseWindow, false,
     false},
    // Its Xwayland's window manager ignores _NET_CLOSE_WINDOW.
    {"Weston", "weston on Wayland, Xwayland", "weston", Launch::Weston,
     {"weston", "--backend=headless-backend.so", "--xwayland", "--socket={socket}",
      "--width=1920", "--height=1080", "--log={log}"},
     {}, false, false, Focus::Untouched, Closing::DeleteWindow, false, true},
};
// clang-format on

// One row of the table of docs/desktops.md, written when the case has passed.
void writeResult(const DesktopKind& kind, const std::vector<std::string>& cells)
{
    const char* dir = std::getenv("PELK_DESKTOP_RESULTS");
    if (!dir || !*dir)
        return;
    std::ofstream out(std::string(dir) + "/" + kind.name + ".tsv");
    out << kind.name << '\t' << kind.title << '\t' << kind.package;
    for (const std::string& cell : cells)
        out << '\t' << cell;
    out << '\n';
}

// The drawing area as the desktop first settles it: the start-up size, or
// a tiling desktop's tile.
Geometry expectOpened(ViewerSession& viewer, const DesktopKind& kind)
{
    const Geometry opened = viewer.settledGeometry();
    if (kind.tiling) {
        EXPECT_TRUE(opened.width > oracle::windowWidth && opened.height > oracle::windowHeight)
            << "tile: " << show(opened);
    } else {
        EXPECT_EQ(opened.width, oracle::windowWidth) << show(opened);
        EXPECT_EQ(opened.height, oracle::windowHeight) << show(opened);
    }
    return opened;
}

// The colour the first colour letter's release leaves.
const oracle::ColourLetter& colourLetter() { return oracle::colourLetters().front(); }
Rgb background()
{
    return rgb(colourLetter().colour.r, colourLetter().colour.g, colourLetter().colour.b);
}

// A key press echoes (once the desktop has given the window the keyboard);
// a colour letter's release recolours.
void expectEchoAndRecolour(ViewerSession& viewer, const DesktopKind& kind)
{
    // At whatever position the pointer is.
    const std::string line = oracle::keyLine('a', 0, 0);
    bool echoed = false;
    for (int attempt = 0; attempt < 5 && !echoed; ++attempt) {
        focus(viewer, kind.focus);
        viewer.tap("a");
        echoed = viewer.waitForOutput(line.substr(0, line.find('(') + 1), 4000);
    }
    ASSERT_TRUE(echoed) << "no echo of the a key; standard error: " << viewer.errors();
    const char letter = colourLetter().letter;
    viewer.tap(std::string(1, letter).c_str());
    EXPECT_TRUE(viewer.waitForOutput(oracle::liftedLine(letter)));
    EXPECT_TRUE(viewer.waitForPixel(2, 2, background(), slow))
        << "after " << letter << ": expected " << background() << ", observed "
        << viewer.pixel(2, 2) << keptPicture(viewer, std::string("after-") + letter);
}

// F11: the whole screen, drawn to its far corner. The table's cell.
std::string goFullScreen(ViewerSession& viewer)
{
    const Geometry screen = viewer.screen();
    viewer.tap(oracle::fullScreenKey.keysym);
    EXPECT_TRUE(viewer.waitForOutput(oracle::fullScreenKey.line));
    EXPECT_TRUE(viewer.waitForGeometry(screen, slow)) << "full screen: " << show(viewer.geometry());
    // What the user sees: the drawing reaches the screen's far corner.
    EXPECT_TRUE(viewer.waitForPixel(screen.width - 2, screen.height - 2, background(), slow))
        << "far corner: expected " << background() << ", observed "
        << viewer.pixel(screen.width - 2, screen.height - 2) << keptPicture(viewer, "full-screen");
    const Geometry full = viewer.settledGeometry();
    return full == screen ? "whole screen" : show(full);
}

// F11 again: back to the start-up size, or to a tiling desktop's tile,
// drawn to its far corner. The table's cell.
std::string comeBack(ViewerSession& viewer, const DesktopKind& kind, const Geometry& opened)
{
    focus(viewer, kind.focus);
    viewer.tap(oracle::fullScreenKey.keysym);
    EXPECT_TRUE(viewer.waitForOutput(oracle::fullScreenKey.line));
    Geometry back{};
    std::string cell;
    if (kind.tiling) {
        EXPECT_TRUE(viewer.waitForGeometry(opened, slow)) << "back: " << show(viewer.geometry());
        back = viewer.settledGeometry();
        cell = back == opened ? "back to the tile" : show(back);
    } else {
        timing::waitUntil(
            [&] {
                back = viewer.geometry();
                return back.width == oracle::windowWidth && back.height == oracle::windowHeight;
            },
            15000);
        back = viewer.settledGeometry();
        EXPECT_EQ(back.width, oracle::windowWidth) << "back: " << show(back);
        EXPECT_EQ(back.height, oracle::windowHeight) << "back: " << show(back);
        cell = back == opened ? "as at start" : show(back);
    }
    EXPECT_TRUE(viewer.waitForPixel(back.width - 3, back.height - 3, background(), slow))
        << "after F11 again: expected " << background() << ", observed "
        << viewer.pixel(back.width - 3, back.height - 3) << keptPicture(viewer, "after-F11-again");
    return cell;
}

std::string secondsSince(Clock::time_point started)
{
    std::ostringstream time;
    time.precision(1);
    time << std::fixed << std::chrono::duration<double>(Clock::now() - started).count();
    return time.str();
}

class UnderDesktop : public ::testing::TestWithParam<DesktopKind> {};

TEST_P(UnderDesktop, DrawsEchoesGoesFullScreenAndCloses)
{
    const DesktopKind& kind = GetParam();
    const auto started = Clock::now();
    Desktop desktop(kind);
    ASSERT_EQ(desktop.failure(), "");
    // Maps and draws: white, with the model in its colours.
    ViewerSession viewer(onDesktop(desktop));
    ASSERT_EQ(viewer.failure(), "");
    const Geometry opened = expectOpened(viewer, kind);
    expectWhiteWithTheModel(viewer, slow);

    // The window says whose it is, as this desktop's display has it.
    EXPECT_EQ(viewer.property("WM_CLASS", XA_STRING), "pelk-viewer\0pelk-viewer\0"s);
    EXPECT_EQ(viewer.property("_NET_WM_PID", XA_CARDINAL), std::to_string(viewer.pid()));

    ASSERT_NO_FATAL_FAILURE(expectEchoAndRecolour(viewer, kind));
    std::string fullCell = "not checked (smoke case)", backCell = fullCell;
    if (!kind.smokeOnly) {
        fullCell = goFullScreen(viewer);
        backCell = comeBack(viewer, kind, opened);
    }

    close(viewer, kind.closing);
    EXPECT_TRUE(endsWithStatusZero(viewer, 15000))
        << "closing; standard error: " << viewer.errors();
    if (!HasFailure())
        writeResult(kind, {show(opened), fullCell, backCell,
                           (kind.closing == Closing::NetCloseWindow ? "_NET_CLOSE_WINDOW"
                                                                    : "WM_DELETE_WINDOW") +
                               " → "s + show(viewer.waitForEnd(0)),
                           secondsSince(started)});
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderDesktop, ::testing::ValuesIn(desktops),
                         [](const ::testing::TestParamInfo<DesktopKind>& k) {
                             return std::string(k.param.name);
                         });

}  // namespace
