// SPDX-License-Identifier: MIT
// The page in a browser engine, as a person uses it: Chromium, Firefox or
// WebKitGTK headed on an Xvfb of the session's own, fed real X key and
// pointer events there (XTest), its picture read from the screen, its
// console panel read as the page shows it. A node helper
// (browser_driver.js) starts the browser and serves the page; the driver is
// used only for what no person's input can do (opening the page, reading
// its panels and its state). Any URL can be opened, so that a tool can hold
// someone else's page to the same checks: a page laid out as this one is
// (its canvas #canvas, its console #console one element a line, marked
// data-done once ended, and its status in body's data-exit-status).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "browser/browser_driver.h"
#include "browser/page_input.h"
#include "support/session_display.h"
#include "support/viewer_under_test.h"

// How a page session starts, each setting by name:
//   BrowserSession page(Platform::Firefox, PageOptions().withFile(path));
struct PageOptions {
    std::string url;                        // any page, opened as it is
    std::string page = "pelk-viewer.html";  // else this one, served from the web build's folder
    std::string file;                       // or this file, opened as file://
    // Scripts that run in the page ahead of its own, by their names in
    // browser_driver.js: "calls" counts the callbacks, "frames" the frames.
    std::vector<std::string> before;
    int holdAtFrame = 0;                   // keep the canvas at this frame (0: run on)
    bool display = true;                   // false: the browser has no display at all (headless)
    bool windowManager = false;            // openbox on the browser's X server
    std::vector<std::string> browserArgs;  // more of the browser's command line
    // Keysyms the keyboard types beyond its US layout (eacute), given to
    // spare keys before the browser starts.
    std::vector<std::string> keysyms;
    // The browser started as on a touch screen, where only its start can
    // make it one (Firefox; Chromium emulates one for each device).
    bool touchScreen = false;
    // The screen's pixels to a CSS pixel, where only the browser's start
    // can set them: WebKitGTK's GDK_SCALE (Chromium and Firefox emulate a
    // device's ratio instead, reopen()); the X screen is as many times larger.
    int screenScale = 1;
    // Wait for the first frame (white) before the session counts as up;
    // false: only for the page to load (a page that cannot draw).
    bool drawn = true;

    PageOptions& withUrl(std::string u) { return set(url, std::move(u)); }
    PageOptions& withPage(std::string p) { return set(page, std::move(p)); }
    PageOptions& withFile(std::string f) { return set(file, std::move(f)); }
    PageOptions& withScript(const std::string& name)
    {
        before.push_back(name);
        return *this;
    }
    PageOptions& withHoldAtFrame(int frame) { return set(holdAtFrame, frame); }
    PageOptions& withoutDisplay() { return set(display, false); }
    PageOptions& withWindowManager(bool on = true) { return set(windowManager, on); }
    PageOptions& withTouchScreen() { return set(touchScreen, true); }
    PageOptions& withScreenScale(int scale) { return set(screenScale, scale); }
    PageOptions& withBrowserArgs(std::vector<std::string> a)
    {
        return set(browserArgs, std::move(a));
    }
    PageOptions& withKeysyms(std::vector<std::string> k) { return set(keysyms, std::move(k)); }
    PageOptions& undrawn() { return set(drawn, false); }

private:
    template <typename T, typename V>
    PageOptions& set(T& field, V&& value)
    {
        field = std::forward<V>(value);
        return *this;
    }
};

class BrowserSession final : public ViewerUnderTest {
public:
    explicit BrowserSession(Platform engine, const PageOptions& options = {});
    ~BrowserSession() override = default;  // the browser first, then its display
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    Platform platform() const override { return engine_; }
    const std::string& failure() const override { return failure_; }

    // The browser's window takes the X keyboard focus; inside it the canvas
    // keeps the page's, which the session's first click gave it. Keys go
    // through XTest at once, as to any X program.
    void focus() override;
    void press(const char* keysym) override;
    void release(const char* keysym) override;
    void setAutoRepeat(unsigned delayMs, unsigned intervalMs) override;
    std::string setLayout(const std::string& layout, const std::string& variant) override;
    void pressAt(const char* place) override;
    void releaseAt(const char* place) override;
    // Moves and buttons go through XTest too, and each is waited for until
    // the page has seen it: some engines hand them over later than the keys
    // sent after them.
    void pointer(int x, int y) override;
    void buttonDown(unsigned button) override;
    void buttonUp(unsigned button) override;

    // The picture as the screen shows it, and where the canvas lies there.
    std::vector<Rgb> pixels(int x, int y, int width, int height) override;
    Geometry geometry() override;
    Geometry screen() override;
    // The canvas is the page's full-screen element and covers the screen.
    bool fullScreen() override;

    // The console panel, as the page shows it.
    std::string readUntil(const std::string& text, int timeoutMs = 10000) override;
    // The console until the page reports its end (and a moment after).
    std::string drain(int timeoutMs = 10000) override;
    // The status the page reports once the program has ended.
    Ending waitForEnd(int timeoutMs = 10000) override;

    // What only the page can tell. A JavaScript expression's value, as a
    // string; polls it until it gives `expected` (false after timeoutMs).
    std::string evaluate(const std::string& expression);
    bool waitFor(const std::string& expression, const std::string& expected, int timeoutMs = 10000);
    std::string errorPanel();  // the page's standard-error panel, all of it
    // The requests served since the page opened, "STATUS PATH" a line.
    std::string requests();
    // The page's messages at the console's error level and its uncaught
    // errors since the last call, one a line.
    std::string errors();
    // The page opened again, in the same browser, on a phone's or a
    // tablet's screen as far as the engine emulates one (from then on):
    // given the keyboard, and drawn once more. The page's place on the
    // screen stays the one found on the first opening (each engine shows an
    // emulated screen from the top-left corner of its page's area), put
    // right by the moves of the keyboard's click where it is not.
    bool reopen(const Device& device, const PageOptions& options = {});
    // The page as it is, on another device's screen: a phone turned, a
    // window moved to a screen of another pixel ratio.
    void emulate(const Device& device) { driver_.emulate(device); }
    // A finger on the page, through the engine's own input (no X server has
    // touch): see BrowserDriver::touch.
    std::string touch(int finger, const char* action, double x, double y)
    {
        return driver_.touch(finger, action, x, y);
    }
    // Text typed as a phone's keyboard types it (Chromium only).
    void insertText(const std::string& text) { driver_.insertText(text); }
    // axe-core's violations on the page as it is now, one a line.
    std::string axe() { return driver_.axe(); }
    // The page's text as a screen reader has it, a text a line (Chromium only).
    std::string heard() { return driver_.heard(); }
    const std::string& version() const { return driver_.version(); }  // the browser's
    int loadMs() const { return loadMs_; }  // navigation to the page's load

private:
    // The display (unless headless), the browser on it, and the page opened,
    // with its canvas #canvas and its #console (named where it lacks them).
    bool start(const PageOptions& options);
    // The page opened, with its canvas #canvas and its #console.
    bool open(const PageOptions& options);
    // Its first frame (white), where it is drawn and runs on.
    void waitForFirstFrame(const PageOptions& options);
    // The browser's window, where the page lies on the screen, and the
    // keyboard given to the canvas (proven by an echo where it runs).
    bool findPage(bool running);
    // The browser's window, once its window manager has placed it: where.
    bool findWindow(Geometry& place);
    // Where the page's (0, 0) lies on the screen, by moves over the window.
    bool locatePage(const Geometry& place);
    bool takeKeyboard(bool running);

    Display* dpy() const { return display_.display(); }

    std::string failure_;  // the first failure of any part, the driver's too
    Platform engine_;
    SessionDisplay display_;  // none without a display
    BrowserDriver driver_{failure_};
    PageInput input_{display_, driver_};
    Window window_ = 0;              // the browser's top-level window
    int originX_ = 0, originY_ = 0;  // the page's (0, 0) on the screen, as opened
    int scale_ = 1;                  // the screen's pixels to a CSS pixel
    bool fullScreenNow_ = false;     // as geometry() last found it
    std::string output_;             // console text read and not yet handed out
    long consoleLine_ = 0;           // the last console line read
    int loadMs_ = 0;
};

// The folder of the web build under test: $PELK_WEB_BUILD, or the one the
// tests were configured with.
std::string webBuildPath();
// Why no page can be held to F11 in this engine, or empty where it can.
std::string whyTheBrowserKeepsF11(Platform engine);
