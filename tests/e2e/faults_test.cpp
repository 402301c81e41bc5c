// SPDX-License-Identifier: MIT
// Hostile surroundings: a console that goes away, cannot take the echo or
// fails for a while, standard descriptors closed at start, a flood of
// pointer moves, no display at all, and a desktop that fails under the
// viewer: the X server or the window manager dies, the screen is resized.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shared/checks.h"
#include "support/viewer_session.h"

namespace {

TEST(Faults, ConsoleReaderGone)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    viewer.closeStdoutPipe();
    expectRunsOnWithoutItsConsole(viewer, 50);
}

TEST(Faults, ConsoleFull)
{
    int full = open("/dev/full", O_WRONLY);
    // cppcheck-suppress resourceLeak ; it returns only when the open failed
    ASSERT_GE(full, 0);
    ViewerSession viewer(SessionOptions().withStdout(full));
    close(full);
    ASSERT_EQ(viewer.failure(), "");
    expectRunsOnWithoutItsConsole(viewer, 50);
}

TEST(Faults, BurstOfPointerMovesIsEchoedWholeAndInOrder)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(1, 1);
    viewer.settle();

    std::string expected;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        int x = 10 + i % 500, y = 10 + (i / 500) * 60 + i % 7;
        viewer.pointer(x, y);
        expected += "Mouse moved at (" + std::to_string(x) + ", " + std::to_string(y) + ")\n";
    }
    std::string echoed = viewer.settle(30000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_EQ(echoed, expected);
    std::cout << "3000 pointer moves sent and echoed in " << ms << " ms\n";
}

TEST(Faults, NoDisplayFailsFastWithTheToolkitsError)
{
    Child viewer = spawn({viewerPath()}, {"DISPLAY="});
    ASSERT_GT(viewer.pid, 0);
    int status = waitFor(viewer.pid, 1000);
    if (status == -1)
        stop(viewer.pid);
    ASSERT_NE(status, -1) << "still running after a second";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(viewer.err, buffer, sizeof buffer)) > 0;)
        err.append(buffer, std::size_t(n));
    EXPECT_NE(err.find("failed to open display"), std::string::npos) << "standard error: " << err;
    close(viewer.out);
    close(viewer.err);
}

// Started without standard input, output or error (`pelk-viewer >&-`), the
// viewer must not hand that descriptor to its X connection.
class StartedWithoutDescriptor : public ::testing::TestWithParam<int> {};

TEST_P(StartedWithoutDescriptor, OpensHandlesInputAndEndsOnEscape)
{
    SessionOptions options;
    options.closedFd = GetParam();
    ViewerSession viewer(options);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(40, 50);
    viewer.buttonDown(3);
    viewer.buttonUp(3);
    for (int i = 0; i < 200; ++i)
        viewer.pointer(41 + i % 100, 50);
    viewer.pointer(40, 50);
    viewer.tap("a");
    viewer.tap("h");
    // Every event before h was handled, and the window is still drawn.
    EXPECT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 0, 0)))
        << "background after h: expected " << rgb(0, 0, 0) << ", observed " << viewer.pixel(2, 2);
    if (GetParam() != 1) {
        // Between these, one line per pointer move.
        std::string echo = viewer.settle();
        const std::string head =
            "Mouse moved at (40, 50)\nRight button pressed\nRight button lifted at (40, 50)\n";
        EXPECT_EQ(echo.substr(0, head.size()), head);
        const std::string tail = "Mouse moved at (40, 50)\nPressed key : a at position : (40,50)\n"
                                 "`h' key lifted\n";
        EXPECT_GE(echo.size(), tail.size());
        EXPECT_EQ(echo.substr(echo.size() - std::min(echo.size(), tail.size())), tail);
    }
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

std::string descriptorName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 0 ? "Input" : info.param == 1 ? "Output" : "Error";
}

INSTANTIATE_TEST_SUITE_P(StandardDescriptors, StartedWithoutDescriptor, ::testing::Values(0, 1, 2),
                         descriptorName);

// Each echo line reaches a pipe reader on its own: nothing that comes later
// (no marker key, no further input) is needed to push it out.
TEST(EchoDelivery, EveryLineArrivesByItself)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    struct Case {
        const char* name;
        std::function<void(ViewerSession&)> input;
        std::string line;
    };
    const std::vector<Case> cases{
        {"free move", [](ViewerSession& v) { v.pointer(120, 45); }, "Mouse moved at (120, 45)\n"},
        {"another free move", [](ViewerSession& v) { v.pointer(121, 47); },
         "Mouse moved at (121, 47)\n"},
        {"right press", [](ViewerSession& v) { v.buttonDown(3); }, "Right button pressed\n"},
        {"right lift", [](ViewerSession& v) { v.buttonUp(3); },
         "Right button lifted at (121, 47)\n"},
        {"left drag",
         [](ViewerSession& v) {
             v.buttonDown(1);
             v.pointer(130, 50);
         },
         "Mouse dragged with left button at (130, 50)\n"},
        {"left release and a free move",
         [](ViewerSession& v) {
             v.buttonUp(1);
             v.pointer(131, 50);
         },
         "Mouse moved at (131, 50)\n"},
        {"character key", [](ViewerSession& v) { v.press("a"); },
         "Pressed key : a at position : (131,50)\n"},
        {"its silent release, then Tab",
         [](ViewerSession& v) {
             v.release("a");
             v.press("Tab");
         },
         "Pressed Tab\n"},
        {"special key",
         [](ViewerSession& v) {
             v.release("Tab");
             v.press("F5");
         },
         "Pressed F5\n"},
        {"action letter release",
         [](ViewerSession& v) {
             v.release("F5");
             v.tap("g");
         },
         "`g' key lifted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.input(viewer);
        EXPECT_EQ(viewer.readUntil(c.line), c.line);
    }
}

// A console that cannot take the echo for a while (a non-blocking pipe
// that nobody drains fills up) and then works again gets the later echoes.
TEST(EchoDelivery, ResumesOnceAFullConsoleDrains)
{
    int fds[2];
    ASSERT_TRUE(smallPipe(fds));
    SessionOptions options;
    options.stdoutFd = fds[1];
    ViewerSession viewer(options);
    close(fds[1]);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(10, 10);
    ASSERT_EQ(readUntil(fds[0], "Mouse moved at (10, 10)\n"), "Mouse moved at (10, 10)\n");

    const int moves = 1000;  // some 24 kB of echo for a 4 kB pipe
    for (int i = 0; i < moves; ++i)
        viewer.pointer(20 + i % 300, 20 + i / 300);
    viewer.tap("h");
    // Once the background is black, every move before h has been handled.
    ASSERT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 0, 0)))
        << "background after h: observed " << viewer.pixel(2, 2);
    std::string held = readAvailable(fds[0]);
    std::size_t lines = 0;
    for (char c : held)
        lines += c == '\n';
    ASSERT_LT(lines, std::size_t(moves)) << "the pipe never filled: no echo was lost";

    // Drained now: the next echoes arrive again, each whole.
    viewer.pointer(33, 44);
    EXPECT_EQ(readUntil(fds[0], "Mouse moved at (33, 44)\n"), "Mouse moved at (33, 44)\n");
    viewer.tap("a");
    EXPECT_EQ(readUntil(fds[0], "Pressed key : a at position : (33,44)\n"),
              "Pressed key : a at position : (33,44)\n");
    viewer.tap("w");
    EXPECT_EQ(readUntil(fds[0], "`w' key lifted\n"), "`w' key lifted\n");
    close(fds[0]);
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

TEST(DesktopFaults, XServerDiesTheViewerEndsWithStatusOneAndSaysSo)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    auto killed = std::chrono::steady_clock::now();
    viewer.killXServer();
    const Ending ending = viewer.waitForEnd(5000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - killed)
                  .count();
    ASSERT_EQ(show(ending), "status 1") << "5 s after the X server died";
    EXPECT_LE(ms, 1000) << "ended " << ms << " ms after the X server died";
    // Xlib words it one of two ways, by the error its last read happened to
    // see: a broken connection, or a fatal IO error. Both name the server.
    const std::string err = viewer.errors();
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
    if (fullScreen) {
        viewer.tap("F11");
        ASSERT_EQ(viewer.settle(), "Pressed F11\n");
        ASSERT_TRUE(viewer.waitForGeometry(viewer.screen()));
    }
    viewer.killWindowManager();

    viewer.focus();
    viewer.pointer(60, 70);
    viewer.tap("a");
    EXPECT_EQ(viewer.settle(), "Mouse moved at (60, 70)\nPressed key : a at position : (60,70)\n");
    Geometry g = viewer.geometry();
    for (const auto& [letter, colour] : {std::pair{"g", rgb(0, 1, 0.3)}, {"p", rgb(0.89, 0, 1)}}) {
        viewer.tap(letter);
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

    for (auto [w, h] : {std::pair{1024, 768}, {800, 600}, {screen.width, screen.height}}) {
        ASSERT_TRUE(viewer.setScreenSize(w, h)) << "RandR refused " << w << "x" << h;
        EXPECT_TRUE(viewer.waitForGeometry({0, 0, w, h}))
            << "screen " << w << "x" << h << ", window " << viewer.geometry().width << "x"
            << viewer.geometry().height << "+" << viewer.geometry().x << "+" << viewer.geometry().y;
        EXPECT_TRUE(viewer.waitForPixel(w - 3, h - 3, rgb(1, 1, 1)))
            << "far corner of " << w << "x" << h << ": observed " << viewer.pixel(w - 3, h - 3);
    }
    viewer.focus();
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

}  // namespace

namespace {

// The text between <tag> and </tag> from `from` on, or empty.
std::string element(const std::string& xml, const std::string& tag, std::size_t from = 0)
{
    std::size_t start = xml.find("<" + tag + ">", from);
    if (start == std::string::npos)
        return "";
    start += tag.size() + 2;
    return xml.substr(start, xml.find("</" + tag + ">", start) - start);
}

// The errors in memcheck's XML report that belong to the viewer's own code:
// those whose innermost frame outside valgrind's replacement functions
// (malloc, new, memcpy and the like) is in the viewer's binary, which holds
// all of the project's code. The driver's and the loader's are not ours.
std::vector<std::string> errorsInTheViewer(const std::string& xml, const std::string& binary)
{
    std::vector<std::string> found;
    for (std::size_t at = xml.find("<error>"); at != std::string::npos;
         at = xml.find("<error>", at + 1)) {
        const std::string error = xml.substr(at, xml.find("</error>", at) - at);
        std::size_t frame = error.find("<frame>");
        while (frame != std::string::npos &&
               element(error, "obj", frame).find("/vgpreload_") != std::string::npos)
            frame = error.find("<frame>", frame + 1);
        if (frame == std::string::npos)
            continue;
        const std::string innermost = error.substr(frame, error.find("</frame>", frame) - frame);
        if (element(innermost, "obj") != binary)
            continue;
        std::string what = element(error, "what");
        if (what.empty())
            what = element(error, "text");
        found.push_back(element(error, "kind") + ": " + what + " in " + element(innermost, "fn") +
                        " (" + element(innermost, "file") + ":" + element(innermost, "line") + ")");
    }
    return found;
}

}  // namespace

// The real viewer under valgrind's memcheck, every callback exercised, then
// Escape: no memory error and no definite leak in the viewer's code.
TEST(Memcheck, NoErrorInTheViewersOwnCode)
{
    char dir[] = "/tmp/pelk-memcheck-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string xml = std::string(dir) + "/memcheck.xml";
    SessionOptions options;
    options.wrapper = {"valgrind",          "-q",
                       "--xml=yes",         "--xml-file=" + xml,
                       "--leak-check=full", "--show-leak-kinds=definite",
                       "--num-callers=20"};
    options.startTimeoutMs = 180000;  // llvmpipe's code generation is slow under memcheck
    ViewerSession viewer(options);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(100, 100);
    viewer.buttonDown(3);
    viewer.buttonUp(3);
    viewer.buttonDown(1);
    viewer.pointer(110, 105);
    viewer.buttonUp(1);
    for (const char* key : {"a", "Tab", "b", "s", "F1", "F2", "F1", "Left"})
        viewer.tap(key);
    viewer.press("Shift_L");
    viewer.tap("q");
    viewer.release("Shift_L");
    viewer.press("Control_L");
    viewer.press("Alt_L");
    viewer.tap("Insert");
    viewer.release("Alt_L");
    viewer.release("Control_L");
    EXPECT_EQ(viewer.settle(60000),
              "Mouse moved at (100, 100)\nRight button pressed\nRight button lifted at (100, 100)\n"
              "Mouse dragged with left button at (110, 105)\n"
              "Pressed key : a at position : (110,105)\nPressed Tab\n`b' key lifted\n"
              "`s' key lifted\nRepeats disabled\nPressed F2\nRepeats enabled\nPressed Left\n"
              "Pressed key : Q at position : (110,105)\nShift Held\n"
              "Pressed Insert with only Ctrl and Alt\n");
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer, 120000));

    std::ifstream in(xml);
    const std::string report((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_NE(report.find("</valgrindoutput>"), std::string::npos)
        << "no complete report in " << xml;
    char binary[PATH_MAX];
    ASSERT_NE(realpath(viewerPath().c_str(), binary), nullptr);
    const std::vector<std::string> errors = errorsInTheViewer(report, binary);
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    if (errors.empty() && !HasFailure()) {
        std::remove(xml.c_str());
        rmdir(dir);
    } else {
        std::cout << "memcheck's report: " << xml << "\n";
    }
}
