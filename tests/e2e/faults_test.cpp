// SPDX-License-Identifier: MIT
// The desktop failing the real viewer: no display at all, the X server or
// the window manager dying under it, the screen resized while it is full
// screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "shared/checks.h"
#include "support/viewer_session.h"

namespace {

TEST(Faults, NoDisplayFailsFastWithTheToolkitsError)
{
    // An empty DISPLAY names no server, so the toolkit must give up by itself. The viewer is
    // spawned directly because the test needs its raw exit status and its standard error.
    Child viewer = spawn({viewerPath()}, {"DISPLAY="});
    ASSERT_GT(viewer.pid, 0);
    int status = waitFor(viewer.pid, 1000);
    // A failed ASSERT returns from the test at once, so a viewer still running is stopped first or
    // it would outlive the test.
    if (status == -1)
        stop(viewer.pid);
    ASSERT_NE(status, -1) << "still running after a second";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::string err;
    char buffer[4096];
    // The viewer has ended by now. Reading goes on in pieces of up to 4096 bytes until read gives
    // 0 at the end or -1 on an error.
    for (ssize_t n; (n = read(viewer.err, buffer, sizeof buffer)) > 0;)
        err.append(buffer, std::size_t(n));
    EXPECT_NE(err.find("failed to open display"), std::string::npos) << "standard error: " << err;
    close(viewer.out);
    close(viewer.err);
}

TEST(DesktopFaults, XServerDiesTheViewerEndsWithStatusOneAndSaysSo)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    // The clock starts before the kill, so the time measured includes the kill itself.
    auto killed = std::chrono::steady_clock::now();
    viewer.killXServer();
    // The wait allows 5 s though the limit below is 1 s: an ending after 3 s still passes the
    // status check and is then reported with its real time.
    const Ending ending = viewer.waitForEnd(5000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - killed)
                  .count();
    ASSERT_EQ(show(ending), "status 1") << "5 s after the X server died";
    EXPECT_LE(ms, 1000) << "ended " << ms << " ms after the X server died";
    // Xlib words it one of two ways, by the error its last read happened to
    // see: a broken connection, or a fatal IO error. Both name the server.
    const std::string err = viewer.errors();
    // The two fragments are searched for separately because the display number stands between
    // them.
    auto says = [&err](const char* a, const char* b) {
        return err.find(a) != std::string::npos && err.find(b) != std::string::npos;
    };
    EXPECT_TRUE(says("X connection to :", " broken (explicit kill or server shutdown).") ||
                says("XIO:  fatal IO error ", " on X server \":"))
        << "standard error: " << err;
}

// The window manager dies under the viewer, windowed or full screen: the
// window goes back to the root and the viewer draws and echoes on.
class WindowManagerDies : public ::testing::TestWithParam<bool> {};

TEST_P(WindowManagerDies, TheViewerDrawsAndEchoesOn)
{
    const bool fullScreen = GetParam();
    ViewerSession viewer(SessionOptions().withWindowManager());
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(50, 50);
    viewer.settle();
    // Full screen must be reached before the window manager dies, or this case would only repeat
    // the windowed one. Reading the F11 line here also keeps it out of the output compared later.
    if (fullScreen) {
        viewer.tap("F11");
        ASSERT_EQ(viewer.settle(), "Pressed F11\n");
        ASSERT_TRUE(viewer.waitForGeometry(viewer.screen()));
    }
    viewer.killWindowManager();

    viewer.focus();
    // The pointer was left at (50, 50), so going to (60, 70) is a real move that the viewer has to
    // report.
    viewer.pointer(60, 70);
    viewer.tap("a");
    EXPECT_EQ(viewer.settle(), "Mouse moved at (60, 70)\nPressed key : a at position : (60,70)\n");
    Geometry g = viewer.geometry();
    for (const auto& [letter, colour] : {std::pair{"g", rgb(0, 1, 0.3)}, {"p", rgb(0.89, 0, 1)}}) {
        viewer.tap(letter);
        // Two opposite corners, just inside the edges, show that the new colour fills the whole
        // window: at 800x600 they are (2, 2) and (797, 597).
        for (auto [x, y] : {std::pair{2, 2}, {g.width - 3, g.height - 3}})
            EXPECT_TRUE(viewer.waitForPixel(x, y, colour))
                << "after " << letter << " at (" << x << ", " << y << ") of " << g.width << "x"
                << g.height << ": expected " << colour << ", observed " << viewer.pixel(x, y);
    }
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

INSTANTIATE_TEST_SUITE_P(Windowed, WindowManagerDies, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(FullScreen, WindowManagerDies, ::testing::Values(true));

TEST(DesktopFaults, FullScreenFollowsTheScreenAsItIsResized)
{
    ViewerSession viewer(SessionOptions().withWindowManager());
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(50, 50);
    viewer.settle();
    viewer.tap("F11");
    ASSERT_EQ(viewer.settle(), "Pressed F11\n");
    const Geometry screen = viewer.screen();
    ASSERT_TRUE(viewer.waitForGeometry(screen));

    // The last size is the one saved before the loop, so the screen ends as it began and the
    // window has to follow that change too.
    for (auto [w, h] : {std::pair{1024, 768}, {800, 600}, {screen.width, screen.height}}) {
        ASSERT_TRUE(viewer.setScreenSize(w, h)) << "RandR refused " << w << "x" << h;
        EXPECT_TRUE(viewer.waitForGeometry({0, 0, w, h}))
            << "screen " << w << "x" << h << ", window " << viewer.geometry().width << "x"
            << viewer.geometry().height << "+" << viewer.geometry().x << "+" << viewer.geometry().y;
        // The right geometry doesn't prove a redraw, so the far corner, (1021, 765) at 1024x768,
        // must also turn white.
        EXPECT_TRUE(viewer.waitForPixel(w - 3, h - 3, rgb(1, 1, 1)))
            << "far corner of " << w << "x" << h << ": observed " << viewer.pixel(w - 3, h - 3);
    }
    viewer.focus();
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

}  // namespace
