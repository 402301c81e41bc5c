// SPDX-License-Identifier: MIT
// The real viewer on each GL driver and X server of the matrix, one case a
// row: Mesa's llvmpipe and softpipe and a GL 2.1 cap; Xvfb with and
// without a window manager, Xephyr, Xvnc, depth 16, no MIT-SHM, a small
// screen. Each row is held to the shared checks (the echo, the picture, F11
// there and back, Escape) and writes nothing on standard error; what
// differs in a row is named in it.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "support/viewer_session.h"

namespace {

using namespace std::string_literals;

// Mesa's settings for a driver; llvmpipe is what Mesa picks by itself here.
const std::vector<std::string> llvmpipe = {};
const std::vector<std::string> softpipe = {"GALLIUM_DRIVER=softpipe"};
// What a small GPU offers (a Raspberry Pi's V3D): OpenGL 2.1, GLSL 1.20,
// no extension younger than 2008.
const std::vector<std::string> gl21Cap = {"MESA_GL_VERSION_OVERRIDE=2.1",
                                          "MESA_GLSL_VERSION_OVERRIDE=120",
                                          "MESA_EXTENSION_MAX_YEAR=2008"};

enum class WindowManager {
    Openbox,
    Absent,  // a bare server, as under xinit or on a kiosk
    Gone,    // openbox killed once the viewer is up: the root still names its window
};

XServerOptions server(XServerOptions::Kind kind, int width = 1280, int height = 1024,
                      int depth = 24, std::vector<std::string> args = {})
{
    return {kind, width, height, depth, std::move(args)};
}

struct Row {
    const char* name;
    std::vector<std::string> driver;  // Mesa's environment
    XServerOptions server;
    WindowManager windowManager;
    // What differs in this row from the rest, and so what its checks allow;
    // empty where nothing does.
    const char* differs;
    // The screen is smaller than the window at its fixed place: only the
    // drawing area's top-left part is on it.
    bool cutOff = false;
};
void PrintTo(const Row& s, std::ostream* out) { *out << s.name; }

// clang-format off
const std::vector<Row> rows = {
    {"Llvmpipe", llvmpipe, server(XServerOptions::Xvfb), WindowManager::Openbox, ""},
    {"Softpipe", softpipe, server(XServerOptions::Xvfb), WindowManager::Openbox, ""},
    {"Gl21Cap", gl21Cap, server(XServerOptions::Xvfb), WindowManager::Openbox, ""},
    {"NoWindowManager", llvmpipe, server(XServerOptions::Xvfb), WindowManager::Absent,
     "no window manager: the window sits at (500, 200) itself, and the platform layer covers "
     "the screen on F11 where the toolkit would move the window off it"},
    {"WindowManagerGone", llvmpipe, server(XServerOptions::Xvfb), WindowManager::Gone,
     "the window manager killed under it: the window is handed back to the root where its frame "
     "had it, so F11 again brings it to (500, 200), not there; full screen is the platform "
     "layer's, since the toolkit would still ask the window manager that is gone"},
    {"Xephyr", llvmpipe, server(XServerOptions::Xephyr), WindowManager::Openbox, ""},
    {"Xvnc", llvmpipe, server(XServerOptions::Xvnc), WindowManager::Openbox, ""},
    {"Depth16", llvmpipe, server(XServerOptions::Xvfb, 1280, 1024, 16), WindowManager::Openbox,
     "depth 16: 5 bits of red and blue, 6 of green, so each colour is held to the step of the "
     "screen's nearest it"},
    {"NoMitShm", llvmpipe, server(XServerOptions::Xvfb, 1280, 1024, 24, {"-extension", "MIT-SHM"}),
     WindowManager::Openbox, ""},
    {"SmallScreen", llvmpipe, server(XServerOptions::Xvfb, 800, 600), WindowManager::Openbox,
     "an 800x600 screen: the window keeps its place, so only its top-left part is on the screen; "
     "the picture is read there, and the cases that move the pointer beyond it are left out",
     true},
    {"SoftpipeSmallScreen", softpipe, server(XServerOptions::Xvfb, 800, 600), WindowManager::Absent,
     "softpipe on an 800x600 screen with no window manager: its read-back fails for the part off "
     "the screen, at start and again after F11; the picture is read where it is on the screen, "
     "and the cases that move the pointer beyond it are left out",
     true},
};
// clang-format on

// The session as the checks see it on the row's screen: cut to the part of
// the drawing area on the screen where the rest is off it (nothing can be
// read or pointed at there), and each colour as near as the screen's
// channels come to it.
class OnTheRowsScreen : public ViewerUnderTest {
public:
    OnTheRowsScreen(ViewerUnderTest& whole, const Row& row) : whole_(whole), row_(row) {}
    Platform platform() const override { return whole_.platform(); }
    const std::string& failure() const override { return whole_.failure(); }
    void focus() override { whole_.focus(); }
    void pointer(int x, int y) override { whole_.pointer(x, y); }
    void press(const char* keysym) override { whole_.press(keysym); }
    void release(const char* keysym) override { whole_.release(keysym); }
    void buttonDown(unsigned button) override { whole_.buttonDown(button); }
    void buttonUp(unsigned button) override { whole_.buttonUp(button); }
    void setAutoRepeat(unsigned delayMs, unsigned intervalMs) override
    {
        whole_.setAutoRepeat(delayMs, intervalMs);
    }
    std::string readUntil(const std::string& text, int timeoutMs) override
    {
        return whole_.readUntil(text, timeoutMs);
    }
    std::string drain(int timeoutMs) override { return whole_.drain(timeoutMs); }
    std::vector<Rgb> pixels(int x, int y, int width, int height) override
    {
        return whole_.pixels(x, y, width, height);
    }
    Geometry geometry() override
    {
        Geometry g = whole_.geometry();
        if (row_.cutOff) {
            const Geometry s = whole_.screen();
            g.width = std::min(g.width, s.width - g.x);
            g.height = std::min(g.height, s.height - g.y);
        }
        return g;
    }
    Geometry screen() override { return whole_.screen(); }
    Ending waitForEnd(int timeoutMs) override { return whole_.waitForEnd(timeoutMs); }
    // 5 bits of red and blue at depth 16: the step nearest a colour is up
    // to half of 255/31 off it.
    int channelSlack() const override { return row_.server.depth == 16 ? 3 : 0; }

private:
    ViewerUnderTest& whole_;
    const Row& row_;
};

// The viewer's threads by name: llvmpipe draws with workers of its own,
// one for each core the process may run on, where it may run on more than one.
bool hasLlvmpipeWorkers(pid_t pid)
{
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("llvmpipe-", 0) == 0)
            return true;
    }
    return false;
}

int coresOf(pid_t pid)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(pid, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

SessionOptions on(const Row& row, bool windowManager)
{
    return SessionOptions()
        .withServer(row.server)
        .withWindowManager(windowManager)
        .withEnv(row.driver);
}

// F11 there and back from where the window opened; where the window
// manager went, the way back is the toolkit's start-up place.
void expectFullScreenAndBack(const Row& row, ViewerSession& viewer)
{
    const Geometry opened = row.windowManager == WindowManager::Gone ? Geometry{500, 200, 600, 560}
                                                                     : viewer.settledGeometry();
    expectF11CoversTheScreenAndComesBack(viewer, opened);
}

void expectEscapeAndNothingOnStandardError(ViewerSession& viewer)
{
    expectEscapeEndsItSilently(viewer);
    EXPECT_EQ(viewer.errors(), "") << "standard error";
}

class OnEach : public ::testing::TestWithParam<Row> {};

// The echo, the picture and Escape on the bare server, as every suite
// holds them there (a window manager's click-to-focus grab would delay
// the button echoes behind the marker key); F11 under the row's window
// manager.
TEST_P(OnEach, SharedChecks)
{
    const Row& row = GetParam();
    if (*row.differs)
        std::cout << row.name << ": " << row.differs << "\n";
    ViewerSession viewer(on(row, false));
    ASSERT_EQ(viewer.failure(), "") << "standard error: " << viewer.errors();
    // The row's driver is the one that draws.
    const bool wantsSoftpipe = row.driver == softpipe;
    if (coresOf(viewer.pid()) > 1) {
        EXPECT_EQ(hasLlvmpipeWorkers(viewer.pid()), !wantsSoftpipe)
            << "llvmpipe's worker threads in the viewer"
            << (wantsSoftpipe ? " under softpipe" : "");
    }

    OnTheRowsScreen seen(viewer, row);
    // The picture leaves the background white, as full screen's check wants it.
    expectModelOnEachBackground(seen);
    if (row.windowManager == WindowManager::Absent)
        expectFullScreenAndBack(row, viewer);
    std::vector<std::vector<Case>> tables = {characterKeyCases(), actionLetterCases(),
                                             specialKeyCases()};
    if (!row.cutOff) {
        tables.push_back(positionCases());
        tables.push_back(mouseCases());
    }
    for (const std::vector<Case>& table : tables)
        runCases(seen, table);
    expectEscapeAndNothingOnStandardError(viewer);

    if (row.windowManager == WindowManager::Absent)
        return;
    ViewerSession managed(on(row, true));
    ASSERT_EQ(managed.failure(), "") << "standard error: " << managed.errors();
    if (row.windowManager == WindowManager::Gone)
        managed.killWindowManager();
    expectFullScreenAndBack(row, managed);
    expectEscapeAndNothingOnStandardError(managed);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OnEach, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& s) {
                             return std::string(s.param.name);
                         });

}  // namespace
