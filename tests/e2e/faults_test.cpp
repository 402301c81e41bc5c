// SPDX-License-Identifier: MIT
// Hostile surroundings: a console that goes away or cannot take the echo,
// a flood of pointer moves, no display at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "viewer_session.h"

namespace {

// Lost echoes must not stop the viewer: it keeps handling keys (the
// background still changes) and Escape still ends it normally.
void expectRunsOnWithoutItsConsole(ViewerSession& viewer)
{
    viewer.focus();
    viewer.pointer(30, 30);
    for (const char* key : {"a", "F2", "Return", "a", "b"})
        viewer.tap(key);
    for (int i = 0; i < 50; ++i)
        viewer.pointer(31 + i, 30);
    viewer.tap("h");
    EXPECT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 0, 0)))
        << "background after h: observed " << viewer.pixel(2, 2);
    EXPECT_EQ(viewer.waitForExit(0), -1) << "the viewer ended early";
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

TEST(Faults, ConsoleReaderGone)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    viewer.closeStdoutPipe();
    expectRunsOnWithoutItsConsole(viewer);
}

TEST(Faults, ConsoleFull)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ViewerSession viewer({false, {}, {}, full});
    close(full);
    ASSERT_EQ(viewer.failure(), "");
    expectRunsOnWithoutItsConsole(viewer);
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

}  // namespace
