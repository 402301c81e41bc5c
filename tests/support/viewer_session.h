// SPDX-License-Identifier: MIT
// The real pelk-viewer, run as a person runs it: on its own X server
// (with a window manager when asked) or on a desktop's display, fed real
// input through XTest, with its standard output read from a pipe. Every
// test that drives the real program, on any platform, uses this class.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/case_input.h"
#include "support/process.h"
#include "support/viewer_types.h"
#include "support/xserver.h"

// How a session starts, each setting by name:
//   ViewerSession viewer(SessionOptions().withWindowManager().withArgs({"-geometry", "10x10"}));
struct SessionOptions {
    bool windowManager = false;        // run openbox first
    std::vector<std::string> args;     // the viewer's command line
    std::vector<std::string> wrapper;  // a command to run the viewer under
    std::vector<std::string> env;      // extra environment entries, "NAME=value"
    int stdoutFd = -1;                 // the viewer's standard output, if not a pipe
    // Windows merges pointer moves that wait in a queue into one: a
    // modifier tap after each move keeps them apart.
    bool separateMoves = false;
    int closedFd = -1;           // a standard descriptor the viewer starts without
    int startTimeoutMs = 20000;  // for its window to appear, and again to be drawn
    // A display that is already there (a desktop's), and the entries a
    // client needs for it; empty: a private Xvfb of the session's own.
    std::string displayName;
    std::vector<std::string> displayEnv;

    SessionOptions& withWindowManager(bool on = true) { return set(windowManager, on); }
    SessionOptions& withArgs(std::vector<std::string> a) { return set(args, std::move(a)); }
    SessionOptions& withWrapper(std::vector<std::string> w) { return set(wrapper, std::move(w)); }
    SessionOptions& withEnv(std::vector<std::string> e) { return set(env, std::move(e)); }
    SessionOptions& withStdout(int fd) { return set(stdoutFd, fd); }
    SessionOptions& withSeparateMoves(bool on = true) { return set(separateMoves, on); }
    SessionOptions& withClosedDescriptor(int fd) { return set(closedFd, fd); }
    SessionOptions& withStartTimeout(int ms) { return set(startTimeoutMs, ms); }
    SessionOptions& onDisplay(std::string name, std::vector<std::string> clientEnv)
    {
        displayEnv = std::move(clientEnv);
        return set(displayName, std::move(name));
    }

private:
    template <typename T, typename V>
    SessionOptions& set(T& field, V&& value)
    {
        field = std::forward<V>(value);
        return *this;
    }
};

class ViewerSession : public CaseInput {
public:
    explicit ViewerSession(const SessionOptions& options = {});
    ~ViewerSession() override;
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // Empty when the viewer is up, its window found and first drawn;
    // otherwise what went wrong.
    const std::string& failure() const { return failure_; }

    Display* display() const { return dpy_; }
    Window window() const { return window_; }
    pid_t pid() const { return viewer_.pid; }
    void closeStdoutPipe();

    bool viewable() const;  // mapped, and every ancestor mapped too
    Geometry geometry() const;
    // The geometry once it has not changed for stillMs: window managers
    // place, frame and move a new window in several steps.
    Geometry settledGeometry(int stillMs = 300, int timeoutMs = 10000) const;
    int screenWidth() const;
    int screenHeight() const;
    // Polls the geometry until it matches, at most timeoutMs.
    bool waitForGeometry(const Geometry& expected, int timeoutMs = 10000) const;
    // Pixel of the live window, x to the right and y downwards.
    Rgb pixel(int x, int y) const;
    bool waitForPixel(int x, int y, const Rgb& expected, int timeoutMs = 10000) const;
    // Pixels of the whole drawing area within 2 of `colour` in each channel.
    int count(const Rgb& colour) const;
    // A property of the window: text for format 8, the first number for 32.
    std::string property(const char* name, Atom type) const;

    // Input, through XTest as if from the devices.
    void focus();                         // raised and given the focus directly
    void activate();                      // _NET_ACTIVE_WINDOW, as a task bar asks for it
    void pointer(int x, int y) override;  // relative to the drawing area
    void press(const char* keysym) override;
    void release(const char* keysym) override;
    void tap(const char* keysym) override;
    void buttonDown(unsigned button) override;
    void buttonUp(unsigned button) override;
    // Auto-repeat of held keys on the server: delay and interval, in ms.
    void setAutoRepeat(unsigned delayMs, unsigned intervalMs);

    // Taps a marker key (z or x) and reads the viewer's output up to its
    // echo; returns all that came before it. So every event sent earlier has
    // been handled.
    std::string settle(int timeoutMs = 10000) override;
    // Reads whatever output arrives until the viewer ends; returns it.
    std::string drain(int timeoutMs = 10000);
    // Reads, with no marker key, until `text` has arrived; returns the output
    // up to and including it, or all there was if it did not come in time.
    std::string readUntil(const std::string& text, int timeoutMs = 10000);
    // readUntil(), and whether `text` came.
    bool waitForOutput(const std::string& text, int timeoutMs = 10000);
    // The wait status once the viewer has ended, or -1 after timeoutMs.
    int waitForExit(int timeoutMs = 10000);
    // Asks the window manager to close the window, as its close button does.
    void closeThroughWindowManager();
    // WM_DELETE_WINDOW straight to the window, where no window manager
    // offers _NET_CLOSE_WINDOW.
    void closeWithDeleteWindow();
    std::string errors();  // what the viewer wrote to standard error so far

    // Faults of the desktop. After killXServer() only waitForExit(), drain()
    // and errors() are of use.
    void killXServer();
    void killWindowManager();
    // Resizes the screen through RandR, as a display settings tool does;
    // false if the server refused.
    bool setScreenSize(int width, int height);

private:
    bool readMore(int timeoutMs);
    // Reads until `text` appears at or after `from`; where it begins, or npos
    // once `end` has passed.
    std::size_t awaitOutput(const std::string& text, std::size_t from,
                            std::chrono::steady_clock::time_point end);
    void sync() const;

    std::unique_ptr<XServer> server_;
    Child wm_;
    Child viewer_;
    Display* dpy_ = nullptr;
    Window window_ = 0;
    std::string output_;
    std::string failure_;
    bool markerKey_ = true;
    bool separateMoves_ = false;
    bool exited_ = false;
    int status_ = -1;
};

// The viewer ended within timeoutMs by exiting with status 0; otherwise how
// it ended, or that it did not.
::testing::AssertionResult endsWithStatusZero(ViewerSession& viewer, int timeoutMs = 10000);

// Path of the pelk-viewer under test: $PELK_VIEWER, or the one the test
// program was built for (pelk_add_gtest's VIEWER).
std::string viewerPath();
extern const char* const pelkViewerDefault;
