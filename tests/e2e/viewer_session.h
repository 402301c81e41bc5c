// SPDX-License-Identifier: MIT
// The real pelk-viewer, run as a person runs it: on its own X server
// (with a window manager when asked), fed real input through XTest, with
// its standard output read from a pipe.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "case_input.h"
#include "support/xserver.h"

struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
bool near(const Rgb& a, const Rgb& b, int tolerance = 3);
Rgb rgb(double r, double g, double b);  // a GL colour as 8-bit channels

struct Geometry {
    int x, y, width, height;  // the drawing area, in screen coordinates
};
// Where a window's drawing area is on the screen, and its size.
Geometry drawingArea(Display* dpy, Window window);
// A pixel of a live window, x to the right and y downwards; -1s if unread.
Rgb windowPixel(Display* dpy, Window window, int x, int y);

struct SessionOptions {
    bool windowManager = false;        // run openbox first
    std::vector<std::string> args;     // the viewer's command line
    std::vector<std::string> wrapper;  // a command to run the viewer under
    int stdoutFd = -1;                 // the viewer's standard output, if not a pipe
    // Windows merges pointer moves that wait in a queue into one: a
    // modifier tap after each move keeps them apart.
    bool separateMoves = false;
    int closedFd = -1;           // a standard descriptor the viewer starts without
    int startTimeoutMs = 20000;  // for its window to appear, and again to be drawn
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

    Geometry geometry() const;
    int screenWidth() const;
    int screenHeight() const;
    // Polls the geometry until it matches, at most timeoutMs.
    bool waitForGeometry(const Geometry& expected, int timeoutMs = 10000) const;
    // Pixel of the live window, x to the right and y downwards.
    Rgb pixel(int x, int y) const;
    bool waitForPixel(int x, int y, const Rgb& expected, int timeoutMs = 10000) const;

    // Input, through XTest as if from the devices.
    void focus();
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
    // The wait status once the viewer has ended, or -1 after timeoutMs.
    int waitForExit(int timeoutMs = 10000);
    // Asks the window manager to close the window, as its close button does.
    void closeThroughWindowManager();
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

// Path of the pelk-viewer under test.
std::string viewerPath();
