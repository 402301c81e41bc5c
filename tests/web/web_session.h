// SPDX-License-Identifier: MIT
// The web page, run as a person runs it: in Debian's Chromium (headless),
// served from 127.0.0.1 or opened from a file, fed real input through the
// browser's DevTools, its console panel read as the page shows it. A node
// helper (browser_driver.js) runs the server and the browser; this process
// ends both, however a test ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/case_input.h"
#include "support/viewer_session.h"  // Rgb

struct PageOptions {
    std::string page = "pelk-viewer.html";  // served from the web build's folder
    std::string file;                       // or this file, opened as file://
    int holdAtFrame = 0;                    // keep the canvas at this frame (0: run on)
};

class WebSession : public CaseInput {
public:
    explicit WebSession(const PageOptions& options = {});
    ~WebSession() override;
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // Empty when the page is up and has drawn; otherwise what went wrong.
    const std::string& failure() const { return failure_; }

    void pointer(int x, int y) override;
    void press(const char* keysym) override;
    void release(const char* keysym) override;
    void tap(const char* keysym) override;
    void buttonDown(unsigned button) override;
    void buttonUp(unsigned button) override;
    // Taps a marker key (z or x) and reads the console panel up to its echo.
    std::string settle(int timeoutMs = 10000) override;
    // Reads the console panel until `text` has come; returns all up to it.
    std::string readUntil(const std::string& text, int timeoutMs = 10000);
    // One key tapped `count` times, sent at once.
    void taps(const char* keysym, int count);
    // A DevTools Input.dispatchKeyEvent, its parameters as a JSON object.
    void rawKey(const std::string& parameters);

    // Pixels as the page shows them, relative to the canvas, row by row.
    std::vector<Rgb> pixels(int x, int y, int width, int height);
    Rgb pixel(int x, int y) { return pixels(x, y, 1, 1).at(0); }
    bool waitForPixel(int x, int y, const Rgb& expected, int timeoutMs = 10000);

    // A JavaScript expression's value in the page, as a string.
    std::string evaluate(const std::string& expression);
    // Polls the expression until it gives `expected`; false after timeoutMs.
    bool waitFor(const std::string& expression, const std::string& expected, int timeoutMs = 10000);
    std::string errorPanel();  // the page's standard-error panel, all of it
    std::string pageErrors();  // uncaught script errors since the last call

private:
    // Sends one command; the result's bytes, or failure_ set and empty.
    std::string call(const std::string& json);
    bool readLine(std::string& line, int timeoutMs);

    pid_t helper_ = -1;
    int toHelper_ = -1, fromHelper_ = -1;
    std::string pending_;   // bytes read from the helper beyond the last line
    std::string output_;    // console text read and not yet handed out
    long consoleLine_ = 0;  // the last console line read
    bool markerKey_ = true;
    std::string failure_;
};

// The folder of the web build under test.
std::string webBuildPath();
