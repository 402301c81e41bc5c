// SPDX-License-Identifier: MIT
// The viewer under the desktops people run, one case each: X11 window
// managers on a private Xvfb, and Wayland compositors with the viewer on
// their Xwayland. Under each, the window maps and draws, keys echo and
// recolour, F11 covers the screen and comes back, and closing it through
// the desktop ends the viewer with status 0. What each desktop did goes to
// $PELK_DESKTOP_RESULTS/NAME.tsv, from which scripts/desktops-table makes
// the README's table.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop.h"
#include "e2e/viewer_session.h"
#include "support/xwindow.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string show(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
}

bool operator==(const Geometry& a, const Geometry& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The real viewer on the desktop's display, seen and driven from outside.
class Viewer {
public:
    explicit Viewer(Desktop& desktop)
        : dpy_(desktop.display()), child_(spawn({viewerPath()}, desktop.clientEnv()))
    {
        fcntl(child_.out, F_SETFL, O_NONBLOCK);
        fcntl(child_.err, F_SETFL, O_NONBLOCK);
        for (auto end = after(30000); !window_ && Clock::now() < end; pause(20))
            window_ = findWindowByName(dpy_, DefaultRootWindow(dpy_), "01~ Pelk Viewer");
    }
    ~Viewer()
    {
        if (!exited_)
            stop(child_.pid);
        for (int fd : {child_.out, child_.err})
            if (fd >= 0)
                ::close(fd);
    }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    Window window() const { return window_; }
    pid_t pid() const { return child_.pid; }

    bool viewable() const
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy_, window_, &a) && a.map_state == IsViewable;
    }

    Geometry geometry() const { return drawingArea(dpy_, window_); }

    // The geometry once it has not changed for stillMs: window managers
    // place, frame and move a new window in several steps.
    Geometry settledGeometry(int stillMs = 300, int timeoutMs = 10000) const
    {
        Geometry last = geometry();
        auto still = Clock::now();
        for (auto end = after(timeoutMs); Clock::now() < end; pause(20)) {
            Geometry g = geometry();
            if (!(g == last)) {
                last = g;
                still = Clock::now();
            } else if (Clock::now() - still >= std::chrono::milliseconds(stillMs)) {
                break;
            }
        }
        return last;
    }

    bool waitForGeometry(const Geometry& expected, int timeoutMs = 15000) const
    {
        for (auto end = after(timeoutMs); Clock::now() < end; pause(20))
            if (geometry() == expected)
                return true;
        return false;
    }

    Rgb pixel(int x, int y) const { return windowPixel(dpy_, window_, x, y); }

    bool waitForPixel(int x, int y, const Rgb& expected, int timeoutMs = 15000) const
    {
        for (auto end = after(timeoutMs); Clock::now() < end; pause(20))
            if (near(pixel(x, y), expected))
                return true;
        return false;
    }

    // Pixels of the whole drawing area near `colour`.
    int count(const Rgb& colour) const
    {
        Geometry g = geometry();
        XImage* image = XGetImage(dpy_, window_, 0, 0, unsigned(g.width), unsigned(g.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return -1;
        int n = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                n += near({int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)}, colour, 2);
            }
        XDestroyImage(image);
        return n;
    }

    void focus(Focus how)
    {
        if (how == Focus::Untouched)
            return;
        Geometry g = geometry();
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), g.x + 40, g.y + 40, CurrentTime);
        if (how == Focus::FollowPointer) {
            XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
        } else {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = window_;
            e.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;  // from a pager or task bar, as a user's click
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy_, DefaultRootWindow(dpy_), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
        XSync(dpy_, False);
    }

    void tap(const char* keysym)
    {
        KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym));
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XSync(dpy_, False);
        // Closer than a millisecond, a release and a press look like a repeat.
        pause(5);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        XSync(dpy_, False);
        pause(5);
    }

    // Reads the output until it holds `text`; everything up to and with
    // the line that holds it is used up.
    bool waitForOutput(const std::string& text, int timeoutMs = 10000)
    {
        for (auto end = after(timeoutMs);;) {
            std::size_t at = output_.find(text);
            std::size_t eol = at == std::string::npos ? at : output_.find('\n', at);
            if (eol != std::string::npos) {
                output_.erase(0, eol + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{child_.out, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) > 0) {
                char buffer[4096];
                ssize_t n = read(child_.out, buffer, sizeof buffer);
                if (n > 0)
                    output_.append(buffer, std::size_t(n));
                else if (n == 0)
                    pause(20);  // the viewer has gone: nothing more will come
            }
        }
    }

    void close(Closing how)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.format = 32;
        if (how == Closing::NetCloseWindow) {
            e.xclient.message_type = XInternAtom(dpy_, "_NET_CLOSE_WINDOW", False);
            e.xclient.data.l[0] = CurrentTime;
            e.xclient.data.l[1] = 2;
            XSendEvent(dpy_, DefaultRootWindow(dpy_), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
            e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy_, window_, False, NoEventMask, &e);
        }
        XSync(dpy_, False);
    }

    // The wait status, or -1 if still running after timeoutMs.
    int waitForExit(int timeoutMs)
    {
        if (!exited_) {
            int status = waitFor(child_.pid, timeoutMs);
            if (status == -1)
                return -1;
            exited_ = true;
            status_ = status;
        }
        return status_;
    }

    std::string errors() const
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(child_.err, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        return text;
    }

    std::string property(const char* name, Atom type) const
    {
        Atom actual;
        int format;
        unsigned long items, left;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(dpy_, window_, XInternAtom(dpy_, name, False), 0, 1 << 20, False,
                               type, &actual, &format, &items, &left, &data) == Success &&
            data) {
            if (format == 8)
                value.assign(reinterpret_cast<char*>(data), items);
            else if (format == 32 && items >= 1)
                value = std::to_string(reinterpret_cast<unsigned long*>(data)[0]);
            XFree(data);
        }
        return value;
    }

private:
    Display* dpy_;
    Child child_;
    Window window_ = 0;
    std::string output_;
    bool exited_ = false;
    int status_ = -1;
};

std::string describeExit(int status)
{
    if (status == -1)
        return "still running";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(WEXITSTATUS(status));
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

// One row of the README's table, written when the case has passed.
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

class UnderDesktop : public ::testing::TestWithParam<DesktopKind> {};

TEST_P(UnderDesktop, DrawsEchoesGoesFullScreenAndCloses)
{
    const DesktopKind& kind = GetParam();
    const auto started = Clock::now();
    Desktop desktop(kind);
    ASSERT_EQ(desktop.failure(), "");
    Viewer viewer(desktop);
    ASSERT_NE(viewer.window(), 0u) << "no window; standard error: " << viewer.errors();

    // Maps and draws: white, with the model in its colours.
    for (auto end = after(30000); Clock::now() < end && !viewer.viewable(); pause(20)) {
    }
    ASSERT_TRUE(viewer.viewable());
    const Rgb white = rgb(1, 1, 1);
    ASSERT_TRUE(viewer.waitForPixel(2, 2, white))
        << "expected " << white << ", observed " << viewer.pixel(2, 2);
    const Geometry opened = viewer.settledGeometry();
    if (kind.tiling) {
        EXPECT_TRUE(opened.width > 600 && opened.height > 560) << "tile: " << show(opened);
    } else {
        EXPECT_EQ(opened.width, 600) << show(opened);
        EXPECT_EQ(opened.height, 560) << show(opened);
    }
    const int w = opened.width, h = opened.height;
    for (auto [x, y] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}})
        EXPECT_TRUE(viewer.waitForPixel(x, y, white))
            << "at (" << x << ", " << y << "): expected " << white << ", observed "
            << viewer.pixel(x, y);
    const Rgb fill = rgb(0.97, 0.83, 0.7), outline = rgb(0.92, 0.78, 0.6);
    EXPECT_GT(viewer.count(fill), 5000) << "pixels in the fill colour " << fill;
    EXPECT_GT(viewer.count(outline), 200) << "pixels in the outline colour " << outline;

    // The window says whose it is, as this desktop's display has it.
    EXPECT_EQ(viewer.property("WM_CLASS", XA_STRING), "pelk-viewer\0pelk-viewer\0"s);
    EXPECT_EQ(viewer.property("_NET_WM_PID", XA_CARDINAL), std::to_string(viewer.pid()));

    // A key press echoes; a colour letter's release recolours.
    bool echoed = false;
    for (int attempt = 0; attempt < 5 && !echoed; ++attempt) {
        viewer.focus(kind.focus);
        viewer.tap("a");
        echoed = viewer.waitForOutput("Pressed key : a at position : (", 4000);
    }
    ASSERT_TRUE(echoed) << "no echo of the a key; standard error: " << viewer.errors();
    viewer.tap("b");
    EXPECT_TRUE(viewer.waitForOutput("`b' key lifted"));
    const Rgb mint = rgb(0.71, 1, 0.89);
    EXPECT_TRUE(viewer.waitForPixel(2, 2, mint))
        << "after b: expected " << mint << ", observed " << viewer.pixel(2, 2);

    std::string fullCell = "not checked (smoke case)", backCell = fullCell;
    if (!kind.smokeOnly) {
        Display* dpy = desktop.display();
        const Geometry screen{0, 0, DisplayWidth(dpy, DefaultScreen(dpy)),
                              DisplayHeight(dpy, DefaultScreen(dpy))};
        viewer.tap("F11");
        EXPECT_TRUE(viewer.waitForOutput("Pressed F11"));
        EXPECT_TRUE(viewer.waitForGeometry(screen)) << "full screen: " << show(viewer.geometry());
        // What the user sees: the drawing reaches the screen's far corner.
        EXPECT_TRUE(viewer.waitForPixel(screen.width - 2, screen.height - 2, mint))
            << "far corner: expected " << mint << ", observed "
            << viewer.pixel(screen.width - 2, screen.height - 2);
        Geometry full = viewer.settledGeometry();
        fullCell = full == screen ? "whole screen" : show(full);

        viewer.focus(kind.focus);
        viewer.tap("F11");
        EXPECT_TRUE(viewer.waitForOutput("Pressed F11"));
        Geometry back{};
        if (kind.tiling) {
            EXPECT_TRUE(viewer.waitForGeometry(opened)) << "back: " << show(viewer.geometry());
            back = viewer.settledGeometry();
            backCell = back == opened ? "back to the tile" : show(back);
        } else {
            for (auto end = after(15000); Clock::now() < end; pause(20)) {
                back = viewer.geometry();
                if (back.width == 600 && back.height == 560)
                    break;
            }
            back = viewer.settledGeometry();
            EXPECT_EQ(back.width, 600) << "back: " << show(back);
            EXPECT_EQ(back.height, 560) << "back: " << show(back);
            backCell = back == opened ? "as at start" : show(back);
        }
        EXPECT_TRUE(viewer.waitForPixel(back.width - 3, back.height - 3, mint))
            << "after F11 again: expected " << mint << ", observed "
            << viewer.pixel(back.width - 3, back.height - 3);
    }

    viewer.close(kind.closing);
    const int status = viewer.waitForExit(15000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "closing: " << describeExit(status) << "; standard error: " << viewer.errors();

    if (!HasFailure()) {
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        std::ostringstream time;
        time.precision(1);
        time << std::fixed << seconds;
        writeResult(kind, {show(opened), fullCell, backCell,
                           (kind.closing == Closing::NetCloseWindow ? "_NET_CLOSE_WINDOW"
                                                                    : "WM_DELETE_WINDOW") +
                               " → "s + describeExit(status),
                           time.str()});
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderDesktop, ::testing::ValuesIn(desktops),
                         [](const ::testing::TestParamInfo<DesktopKind>& k) {
                             return std::string(k.param.name);
                         });

}  // namespace
