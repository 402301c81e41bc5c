// SPDX-License-Identifier: MIT
// A build of the viewer that runs on an X server, as a person runs it: the
// native one (or another architecture's under an emulator), or the .exe
// under Wine. On its own Xvfb (with a window manager when asked) or on a
// desktop's display, fed real input through XTest, its standard output read
// from a pipe. The ViewerUnderTest of every X11 suite; what only X11 offers
// (the window's properties, the window manager, the server's faults) is here
// beside it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/session_display.h"
#include "support/viewer_under_test.h"

// How a session starts, each setting by name:
//   ViewerSession viewer(SessionOptions().withWindowManager().withArgs({"-geometry", "10x10"}));
struct SessionOptions {
    bool windowManager = false;        // run openbox first
    std::string viewer;                // the program; empty: viewerPath()
    std::vector<std::string> args;     // the viewer's command line
    std::vector<std::string> wrapper;  // a command to run the viewer under
    std::vector<std::string> env;      // extra environment entries, "NAME=value"
    // Where the viewer runs; unset: as PELK_VIEWER_PLATFORM names it
    // ("linux", "arm64", "windows"), Linux without it.
    std::optional<Platform> platform;
    int stdoutFd = -1;  // the viewer's standard output, if not a pipe
    // Windows merges pointer moves that wait in a queue into one: a
    // modifier tap after each move keeps them apart.
    bool separateMoves = false;
    int closedFd = -1;           // a standard descriptor the viewer starts without
    int startTimeoutMs = 20000;  // for its window to appear, and again to be drawn
    // A display that is already there (a desktop's), and the entries a
    // client needs for it; empty: a private server of the session's own.
    std::string displayName;
    std::vector<std::string> displayEnv;
    XServerOptions server;  // that private server: Xvfb at 1280x1024x24 unless set

    SessionOptions& withWindowManager(bool on = true) { return set(windowManager, on); }
    SessionOptions& withViewer(std::string path) { return set(viewer, std::move(path)); }
    SessionOptions& withArgs(std::vector<std::string> a) { return set(args, std::move(a)); }
    SessionOptions& withWrapper(std::vector<std::string> w) { return set(wrapper, std::move(w)); }
    SessionOptions& withEnv(std::vector<std::string> e) { return set(env, std::move(e)); }
    SessionOptions& withPlatform(Platform p) { return set(platform, p); }
    SessionOptions& withStdout(int fd) { return set(stdoutFd, fd); }
    SessionOptions& withClosedDescriptor(int fd) { return set(closedFd, fd); }
    SessionOptions& withStartTimeout(int ms) { return set(startTimeoutMs, ms); }
    SessionOptions& withServer(XServerOptions o) { return set(server, std::move(o)); }
    SessionOptions& onDisplay(std::string name, std::vector<std::string> clientEnv)
    {
        displayEnv = std::move(clientEnv);
        return set(displayName, std::move(name));
    }
    // A Windows build, run by Wine in the prefix: the platform Windows,
    // its moves kept apart.
    SessionOptions& underWine(const std::string& prefix);

private:
    template <typename T, typename V>
    SessionOptions& set(T& field, V&& value)
    {
        field = std::forward<V>(value);
        return *this;
    }
};

class ViewerSession : public ViewerUnderTest {
public:
    explicit ViewerSession(const SessionOptions& options = {});
    ~ViewerSession() override;
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    Platform platform() const override { return platform_; }
    const std::string& failure() const override { return failure_; }

    // Input, through XTest as if from the devices.
    void focus() override;  // raised and given the focus directly
    void pointer(int x, int y) override;
    void press(const char* keysym) override;
    void release(const char* keysym) override;
    void buttonDown(unsigned button) override;
    void buttonUp(unsigned button) override;
    void setAutoRepeat(unsigned delayMs, unsigned intervalMs) override;
    std::string setLayout(const std::string& layout, const std::string& variant) override;
    void pressAt(const char* place) override;
    void releaseAt(const char* place) override;

    // The echo, as it comes through the pipe of the viewer's standard output.
    std::string readUntil(const std::string& text, int timeoutMs = 10000) override;
    std::string drain(int timeoutMs = 10000) override;

    std::vector<Rgb> pixels(int x, int y, int width, int height) override;
    Geometry geometry() override;
    Geometry screen() override;
    Ending waitForEnd(int timeoutMs = 10000) override;

    // What X11 alone has.
    Display* display() const { return dpy(); }
    Window window() const { return window_; }
    pid_t pid() const { return viewer_.pid; }
    // The console reader goes away: the pipe's reading end is closed.
    void closeStdoutPipe();
    bool viewable() const;  // mapped, and every ancestor mapped too
    // The geometry once it has not changed for stillMs: window managers
    // place, frame and move a new window in several steps.
    Geometry settledGeometry(int stillMs = 300, int timeoutMs = 10000);
    // A property of the window: text for format 8, the first number for 32.
    std::string property(const char* name, Atom type) const;
    void activate();  // _NET_ACTIVE_WINDOW, as a task bar asks for it
    // Asks the window manager to close the window, as its close button does.
    void closeThroughWindowManager();
    // WM_DELETE_WINDOW straight to the window, where no window manager
    // offers _NET_CLOSE_WINDOW.
    void closeWithDeleteWindow();
    std::string errors();  // what the viewer wrote to standard error so far

    // Faults of the desktop. After killXServer() only waitForEnd(), drain()
    // and errors() are of use.
    void killXServer();
    void killWindowManager();
    // Resizes the screen through RandR, as a display settings tool does;
    // false if the server refused.
    bool setScreenSize(int width, int height);

private:
    // The constructor's steps, in order; those that can fail set failure_
    // and say false.
    bool choosePlatform(const SessionOptions& options);
    bool startDisplay(const SessionOptions& options);
    void startViewer(const SessionOptions& options);
    bool awaitWindow(int timeoutMs);
    bool awaitFirstFrame(int timeoutMs);

    bool readMore(int timeoutMs);
    // Reads until `text` is in the output; where it begins, or npos once
    // `end` has passed or the pipe has no more to give.
    std::size_t awaitOutput(const std::string& text, std::chrono::steady_clock::time_point end);
    void sync() const;
    // What waitForEnd() does, for the constructor too (no virtual call there).
    Ending reap(int timeoutMs);

    Display* dpy() const { return display_.display(); }

    Platform platform_ = Platform::Linux;
    SessionDisplay display_;
    Child viewer_;
    Window window_ = 0;
    std::string output_;
    std::string failure_;
    bool separateMoves_ = false;
    Ending ending_;
};

// Path of the pelk-viewer under test: $PELK_VIEWER, or the one the test
// program was built for (pelk_add_gtest's VIEWER).
std::string viewerPath();
extern const char* const pelkViewerDefault;
