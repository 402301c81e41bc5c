// SPDX-License-Identifier: MIT
// The console in trouble, as the real viewer meets it: a file system that
// fills in the middle of a line, a console that is full, refuses key echoes
// or fails for a while, a reader that goes away, a flood of pointer moves,
// each line's own way out, and standard descriptors closed at start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/checks.h"
#include "support/timing.h"
#include "support/viewer_session.h"

namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

bool isMoveLine(const std::string& line)
{
    int x = 0, y = 0;
    char end = 0;
    return std::sscanf(line.c_str(), "Mouse moved at (%d, %d%c", &x, &y, &end) == 3 && end == ')' &&
           line == "Mouse moved at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The echo file once it holds more than `size` bytes and ends on a whole
// line, or as it is after 10 s.
std::string grownEcho(const std::string& path, std::size_t size)
{
    std::string text;
    timing::waitUntil(
        [&] {
            text = readFile(path);
            return text.size() > size && text.back() == '\n';
        },
        10000);
    return text;
}

// Standard output on a small tmpfs, in a mount namespace of this test's own
// so that the mount goes with the test process, whatever way it ends. Its
// mounts are made private first, so that the tmpfs does not show up in the
// machine's mounts too; where / is no mount point (a bare chroot, as
// pbuilder's), that is refused, and nothing else here could stop the
// tmpfs from reaching the machine: the test is skipped there.
TEST(TornLine, TheNextEchoStartsOnALineOfItsOwnOnceTheFullDiskHasRoom)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    const int privateMounts = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const int error = errno;
    if (privateMounts != 0 && error == EINVAL)
        GTEST_SKIP() << "/ is not a mount point here (a chroot), so the mounts cannot be made "
                        "private, and a tmpfs mounted here would show in the machine's mounts";
    ASSERT_EQ(privateMounts, 0) << std::strerror(error);
    char dir[] = "/tmp/pelk-full-disk-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(mount("tmpfs", dir, "tmpfs", 0, "size=16k"), 0) << std::strerror(errno);
    // Half the room goes to a file that is removed later to make room again.
    const std::string filler = std::string(dir) + "/filler", echo = std::string(dir) + "/echo";
    std::ofstream(filler, std::ios::binary) << std::string(8192, 'x');
    int out = open(echo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // cppcheck-suppress resourceLeak ; it returns only when the open failed
    ASSERT_GE(out, 0);
    ViewerSession viewer(SessionOptions().withStdout(out));
    close(out);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();

    // 26 bytes a line, three digits each: some 10 kB for 8 kB of room,
    // which no whole number of lines fills.
    for (int i = 0; i < 400; ++i)
        viewer.pointer(100 + i % 100, 100 + i / 100);
    viewer.tap("h");
    // Once the background is black, every move before h has been handled.
    ASSERT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 0, 0)));
    const std::string full = readFile(echo);
    ASSERT_EQ(full.size(), 8192u) << "the disk did not fill";
    ASSERT_NE(full.back(), '\n') << "the disk filled at the end of a line: nothing was torn";

    ASSERT_EQ(unlink(filler.c_str()), 0);
    viewer.pointer(10, 10);
    const std::string text = grownEcho(echo, full.size());
    const std::vector<std::string> got = lines(text);
    ASSERT_GE(got.size(), 3u) << text;
    EXPECT_EQ(got.back(), "Mouse moved at (10, 10)");
    const std::string& fragment = got[got.size() - 2];
    EXPECT_EQ(full.substr(full.rfind('\n') + 1), fragment);
    EXPECT_EQ(std::string("Mouse moved at (100, 100)").compare(0, fragment.size(), fragment), 0)
        << "the torn line: " << fragment;
    for (std::size_t i = 0; i + 2 < got.size(); ++i)
        EXPECT_TRUE(isMoveLine(got[i])) << "line " << i + 1 << ": " << got[i];
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
    umount2(dir, MNT_DETACH);
    rmdir(dir);
}

// Key echoes of each kind that a full console refuses (a non-blocking pipe
// that nobody drains): once there is room, the next echo arrives, whole and
// on its own line.
TEST(EchoDelivery, AfterKeyEchoesFailTheNextEchoArrivesOnceThereIsRoom)
{
    int fds[2];
    ASSERT_TRUE(smallPipe(fds));
    ViewerSession viewer(SessionOptions().withStdout(fds[1]).withWindowManager());
    close(fds[1]);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    for (int i = 0; i < 300; ++i)  // some 7 kB of echo for a 4 kB pipe
        viewer.pointer(20 + i % 200, 20 + i / 200);
    // A character key, a letter's release, a special key; the full screen
    // shows that all three have been handled, F11's echo last.
    viewer.tap("a");
    viewer.tap("g");
    viewer.tap("F11");
    ASSERT_TRUE(viewer.waitForGeometry(viewer.screen()));
    ASSERT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 1, 0.3)));
    const std::string held = readAvailable(fds[0]);
    ASSERT_EQ(held.find("Pressed F11"), std::string::npos) << "the pipe never filled";

    viewer.pointer(33, 44);
    EXPECT_EQ(readUntil(fds[0], "Mouse moved at (33, 44)\n"), "Mouse moved at (33, 44)\n");
    close(fds[0]);
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

// Started with standard error closed, descriptor 2 is /dev/null: were it
// the X connection, a driver's message would go into the X stream and the
// viewer would hang (LIBGL_DEBUG=verbose makes the driver talk).
TEST(StartedWithoutStandardError, ItsDescriptorTwoIsDevNullAndItRunsOn)
{
    ViewerSession viewer(SessionOptions().withClosedDescriptor(2).withEnv({"LIBGL_DEBUG=verbose"}));
    ASSERT_EQ(viewer.failure(), "");
    char target[PATH_MAX] = {};
    const std::string fd2 = "/proc/" + std::to_string(viewer.pid()) + "/fd/2";
    ASSERT_GT(readlink(fd2.c_str(), target, sizeof target - 1), 0) << fd2;
    EXPECT_STREQ(target, "/dev/null");
    viewer.focus();
    viewer.pointer(30, 40);
    viewer.tap("a");
    EXPECT_EQ(viewer.settle(), "Mouse moved at (30, 40)\nPressed key : a at position : (30,40)\n");
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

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
    ASSERT_LT(std::count(held.begin(), held.end(), '\n'), moves)
        << "the pipe never filled: no echo was lost";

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

}  // namespace
