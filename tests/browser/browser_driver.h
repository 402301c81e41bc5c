// SPDX-License-Identifier: MIT
// The node helper (browser_driver.js) from C++: started for one engine, and
// asked in its line protocol for what only a driver can do. A request is a
// JSON object on a line; the answer is a line "ok N" followed by the
// result's N bytes, or "error " and what went wrong.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What the helper opens: a page by its URL, a file, or a page of the
// folder it serves; with scripts run ahead of the page's own.
struct PageToOpen {
    std::string url, file, page;      // the first one given
    std::vector<std::string> before;  // scripts by their names in browser_driver.js
    int holdAtFrame = 0;              // the "hold" script too, at that frame
};

// A phone's or a tablet's screen: its size in CSS pixels and its device
// pixel ratio; or a laptop's, with a mouse and no touch. None (a desktop
// browser's window) where the width is 0.
struct Device {
    const char* name = "desktop";
    int width = 0, height = 0;
    double scale = 1;
    bool touch = true;  // a touch screen (and a phone's viewport); false: a laptop's
};

class BrowserDriver {
public:
    // Every failure goes into `failure` (the session's): once it is set,
    // each request does nothing and gives an empty result.
    explicit BrowserDriver(std::string& failure) : failure_(failure) {}
    ~BrowserDriver();  // ends the helper, the browser and all they started
    BrowserDriver(const BrowserDriver&) = delete;
    BrowserDriver& operator=(const BrowserDriver&) = delete;

    // Starts the helper and its browser for `engine` (chromium, firefox,
    // webkit) on the X display named (headless where empty), serving
    // `folder` unless it is "-"; as on a touch screen where only the
    // browser's start can make it one (Firefox), and with `screenScale`
    // pixels of the screen to a CSS pixel (GDK_SCALE, for WebKitGTK).
    bool start(const char* engine, const std::string& folder,
               const std::vector<std::string>& browserArgs, const std::string& display,
               bool touchScreen = false, int screenScale = 1);
    const std::string& version() const { return version_; }  // the browser's
    bool failed() const { return !failure_.empty(); }

    // The time from navigation to the page's load, in ms.
    int open(const PageToOpen& page);
    // A JavaScript expression's value, as a string; polled until it gives
    // `expected` (false after timeoutMs).
    std::string evaluate(const std::string& expression);
    bool waitFor(const std::string& expression, const std::string& expected, int timeoutMs);
    // The complete lines of a panel (its id) numbered above `from`, each
    // ended by a line break; `from` becomes the last one's number.
    std::string lines(const std::string& panel, long& from);
    // The device's screen, as far as the engine emulates one: for the page
    // as it is (turned, or moved to another screen) and those opened from
    // then on.
    void emulate(const Device& device);
    // A finger (0, 1...) down, moved or up (action) at (x, y) in the
    // viewport's CSS pixels, waited for until the page has seen it: what it
    // saw, "TYPE POINTER_TYPE CLIENT_X CLIENT_Y".
    std::string touch(int finger, const char* action, double x, double y);
    // Text typed as a phone's keyboard types it (Chromium only).
    void insertText(const std::string& text);
    // axe-core's violations on the page as it is, one a line.
    std::string axe();
    // The page's text as a screen reader has it, a text a line (Chromium only).
    std::string heard();
    std::string requests();  // served since the page opened, "STATUS PATH" a line
    std::string errors();    // the console's error level and uncaught errors, a line each

private:
    // The helper's process, its standard input and output on pipes.
    bool launch(std::vector<std::string> argv, const std::string& display, int screenScale);
    // The result, or the failure set: the request and the helper's error,
    // or its error alone where that names what went wrong (opening a page).
    std::string call(const std::string& request, bool quoted = true);
    // The answer's line, and then its result's bytes, within timeoutMs.
    bool readAnswer(std::string& line, std::string& result, int timeoutMs);

    std::string& failure_;
    pid_t helper_ = -1, browser_ = -1;
    int toHelper_ = -1, fromHelper_ = -1;
    std::string pending_;  // bytes read from the helper and not yet taken
    std::string version_;
};
