// SPDX-License-Identifier: MIT
// The page in a browser on the session's own X server: the browser's
// window found, the page located on the screen and given the keyboard, its
// console, picture and end read.
#include "browser/browser_session.h"

#include <cstdio>
#include <cstdlib>

#include "support/timing.h"
#include "support/x11_input.h"
#include "support/xwindow.h"

using timing::pause;

namespace {

// Large enough for the browser's window (1400 x 1000 at the top-left
// corner) and the positions around the canvas that the echo cases use, at
// one screen pixel a CSS pixel: "WxHx24".
std::string screenSize(int scale)
{
    return std::to_string(1600 * scale) + "x" + std::to_string(1200 * scale) + "x24";
}

// Where the canvas lies in the page, in CSS pixels (one to a screen pixel
// here), and whether it is the page's full-screen element: "x,y,w,h,f".
const char* const canvasPlace = R"((() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.top), c.width, c.height,
            document.fullscreenElement === c ? 1 : 0].join();
})())";

// The parts of the page every session reads that it lacks, of its canvas
// and its console ("#canvas and no #console"); empty where it has both.
const char* const missingParts = R"((() => {
    const missing = [];
    if (!(document.getElementById('canvas') instanceof HTMLCanvasElement))
        missing.push('#canvas');
    if (!document.getElementById('console'))
        missing.push('#console');
    return missing.join(' and no ');
})())";

}  // namespace

std::string webBuildPath()
{
    const char* path = std::getenv("PELK_WEB_BUILD");
    return path ? path : PELK_WEB_BUILD_DEFAULT;
}

std::string whyTheBrowserKeepsF11(Platform engine)
{
    if (engine != Platform::WebKit)
        return {};
    return "WebKitGTK's MiniBrowser keeps F11 for its own window's full screen: the page never "
           "sees the key";
}

BrowserSession::BrowserSession(Platform engine, const PageOptions& options) : engine_(engine)
{
    if (!start(options))
        return;
    if (options.display && !findPage(options.drawn))
        return;
    waitForFirstFrame(options);
}

void BrowserSession::waitForFirstFrame(const PageOptions& options)
{
    // The first frame clears to white.
    if (options.drawn && options.holdAtFrame == 0 && !waitForPixel(2, 2, rgb(1, 1, 1), 20000))
        failure_ = "the page was never drawn; its errors: " + errors();
}

bool BrowserSession::reopen(const Device& device, const PageOptions& options)
{
    driver_.emulate(device);
    output_.clear();
    consoleLine_ = 0;
    if (!open(options) || (dpy() && !takeKeyboard(options.drawn)))
        return false;
    waitForFirstFrame(options);
    return failure_.empty();
}

bool BrowserSession::start(const PageOptions& options)
{
    scale_ = options.screenScale;
    if (scale_ != 1 && engine_ != Platform::WebKit) {
        failure_ = "a screen's scale is set at the start of WebKitGTK alone";
        return false;
    }
    if (options.display) {
        if (!display_.start({}, options.windowManager, screenSize(scale_))) {
            failure_ = display_.failure();
            return false;
        }
        for (const std::string& keysym : options.keysyms)
            x11::keycodeOf(dpy(), keysym.c_str());
    }
    // A page given by URL needs no server of the tests'.
    return driver_.start(rowOf(engine_).option, options.url.empty() ? webBuildPath() : "-",
                         options.browserArgs, display_.name(), options.touchScreen, scale_) &&
           open(options);
}

bool BrowserSession::open(const PageOptions& options)
{
    input_.pageOpened();
    loadMs_ = driver_.open(
        {options.url, options.file, options.page, options.before, options.holdAtFrame});
    if (!failure_.empty())
        return false;
    if (const std::string missing = evaluate(missingParts); !missing.empty() && failure_.empty())
        failure_ = "the page has no " + missing +
                   ": a page is read through its canvas #canvas (the picture) and its #console "
                   "(the echo, one element a line)";
    return failure_.empty();
}

bool BrowserSession::findPage(bool running)
{
    Geometry place;
    return findWindow(place) && locatePage(place) && takeKeyboard(running);
}

bool BrowserSession::findWindow(Geometry& place)
{
    // The browser's window: the largest one mapped at the top.
    timing::waitUntil(
        [this] {
            window_ = largestTopWindow(dpy(), 600);
            return window_ != 0;
        },
        20000, 50);
    if (!window_) {
        failure_ = "the browser's window did not appear";
        return false;
    }
    // A window manager places and frames a new window in steps.
    place = timing::settledValue([this] { return x11::placeOf(dpy(), window_); }, 300, 10000);
    return true;
}

bool BrowserSession::locatePage(const Geometry& place)
{
    // Real pointer moves over the window, below the canvas, and the
    // positions the page saw. Two moves must agree: a browser may report a
    // move of its own at the pointer's old place once the page has loaded
    // (Chromium does), which the first move's reading can catch instead of
    // the move made.
    bool placed = false;
    for (int round = 0; round < 5 && !placed; ++round) {
        int origin[2][2] = {};
        bool seen = true;
        for (int k = 0; k < 2 && seen; ++k) {
            int px = place.x + place.width / 2 - 40 * k, py = place.y + place.height - 30 - 10 * k;
            int cx = 0, cy = 0;
            seen = input_.moveAndSee(px, py, cx, cy);
            origin[k][0] = px - cx * scale_;
            origin[k][1] = py - cy * scale_;
        }
        placed = seen && origin[0][0] == origin[1][0] && origin[0][1] == origin[1][1];
        originX_ = origin[1][0];
        originY_ = origin[1][1];
    }
    if (!placed)
        failure_ = "the page saw no pointer move where it was made";
    return placed;
}

bool BrowserSession::takeKeyboard(bool running)
{
    // A person clicks the picture to type into it: the browser's own
    // controls (its address bar) may have the keyboard after opening a page.
    // The left button is silent in the viewer; the move onto the canvas
    // echoes, and the settle takes it away (and proves that keys arrive).
    // On busy cores a click can come before the browser is ready for it:
    // a person would click again.
    for (int click = 0; click < 3; ++click) {
        pointer(1 + click, 1);
        // The browser's window is the one its title names the page in: the
        // largest one may be another of the browser's (on a first start, a
        // window the page never has the keyboard in), and the one under the
        // pointer can be a bubble of its.
        if (const Window titled = topWindowTitled(dpy(), evaluate("document.title")))
            window_ = titled;
        focus();
        buttonDown(1);
        buttonUp(1);
        if (!running || settle(10000).find("[no") == std::string::npos)
            return true;
    }
    const std::string where = evaluate("document.hasFocus() + ', ' + document.activeElement.id");
    failure_ = "keys did not reach the page (its focus, its active element: " + where +
               "; the screen's windows: " + listTopWindows(dpy(), window_, "page") + ")";
    return false;
}

void BrowserSession::focus()
{
    if (!dpy() || !window_)
        return;
    XRaiseWindow(dpy(), window_);
    XSetInputFocus(dpy(), window_, RevertToParent, CurrentTime);
    XSync(dpy(), False);
}

// Without a display (a headless browser) there is no input to give.
void BrowserSession::pointer(int x, int y)
{
    if (!dpy())
        return;
    // Each move is waited for until the page has seen it; where it saw it
    // says where the page lies now (a browser may move it after it opened),
    // and a move that missed is made again.
    for (int tries = 0; tries < 3; ++tries) {
        const Geometry g = geometry();
        int sx = g.x + x * scale_, sy = g.y + y * scale_;
        int cx = 0, cy = 0;
        if (input_.sentTo(sx, sy) || !input_.moveAndSee(sx, sy, cx, cy) || fullScreenNow_ ||
            (sx - cx * scale_ == originX_ && sy - cy * scale_ == originY_))
            return;
        originX_ = sx - cx * scale_;
        originY_ = sy - cy * scale_;
    }
}

void BrowserSession::press(const char* keysym) { input_.key(keysym, true); }

void BrowserSession::release(const char* keysym) { input_.key(keysym, false); }

std::string BrowserSession::setLayout(const std::string& layout, const std::string& variant)
{
    if (!dpy())
        return "a browser without a display has no X keyboard";
    return x11::setLayout(display_.name(), layout, variant);
}

void BrowserSession::pressAt(const char* place) { input_.keyAt(place, true); }

void BrowserSession::releaseAt(const char* place) { input_.keyAt(place, false); }

void BrowserSession::buttonDown(unsigned button) { input_.button(button, true); }

void BrowserSession::buttonUp(unsigned button) { input_.button(button, false); }

void BrowserSession::setAutoRepeat(unsigned delayMs, unsigned intervalMs)
{
    input_.autoRepeat(delayMs, intervalMs);
}

std::string BrowserSession::readUntil(const std::string& text, int timeoutMs)
{
    std::string read;
    bool found = false;
    auto take = [&] {
        const std::size_t at = output_.find(text);
        found = at != std::string::npos;
        if (found) {
            read = output_.substr(0, at + text.size());
            output_.erase(0, at + text.size());
        }
        return found;
    };
    timing::waitUntil(
        [&] {
            if (take() || !failure_.empty())
                return true;
            output_ += driver_.lines("console", consoleLine_);
            return take();
        },
        timeoutMs);
    if (found)
        return read;
    std::string all = output_;
    output_.clear();
    return all + "[no " + text + " within " + std::to_string(timeoutMs) + " ms]";
}

std::string BrowserSession::drain(int timeoutMs)
{
    // The page stays when the program ends: read until it reports its end,
    // then once more for the last lines.
    waitForEnd(timeoutMs);
    pause(100);
    const std::string read = readUntil(std::string(1, '\0'), 0);
    return read.substr(0, read.rfind("[no "));
}

std::vector<Rgb> BrowserSession::pixels(int x, int y, int width, int height)
{
    if (!dpy())
        return std::vector<Rgb>(std::size_t(width) * std::size_t(height), Rgb{-1, -1, -1});
    // No compositor on the server: the screen shows what each window drew.
    const Geometry g = geometry();
    std::vector<Rgb> area = x11::pixels(dpy(), DefaultRootWindow(dpy()), g.x + x * scale_,
                                        g.y + y * scale_, width * scale_, height * scale_);
    if (scale_ == 1 || area.size() != std::size_t(width * scale_) * std::size_t(height * scale_))
        return area;
    // Each CSS pixel's top-left screen pixel.
    std::vector<Rgb> picture;
    picture.reserve(std::size_t(width) * std::size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            picture.push_back(area[std::size_t(j * scale_) * std::size_t(width * scale_) +
                                   std::size_t(i * scale_)]);
    return picture;
}

Geometry BrowserSession::geometry()
{
    int v[5] = {0, 0, 0, 0, 0};
    // Five numbers, the canvas of some size; anything else (a page still
    // laying itself out) is asked again.
    for (int tries = 0; tries < 5 && failure_.empty(); ++tries) {
        const std::string place = evaluate(canvasPlace);
        int n = 0;
        for (const char* at = place.c_str(); n < 5 && *at; ++n) {
            char* end = nullptr;
            v[n] = int(std::strtol(at, &end, 10));
            if (end == at)
                break;
            at = *end == ',' ? end + 1 : end;
        }
        if (n == 5 && v[2] > 0 && v[3] > 0)
            break;
        std::fprintf(stderr, "the canvas's place, asked again: \"%s\"\n", place.c_str());
        pause(50);
    }
    fullScreenNow_ = v[4] != 0;
    if (fullScreenNow_ && dpy() && window_) {
        const Geometry top = x11::placeOf(dpy(), window_);
        return {top.x + v[0], top.y + v[1], v[2], v[3]};
    }
    return {originX_ + v[0] * scale_, originY_ + v[1] * scale_, v[2], v[3]};
}

Geometry BrowserSession::screen()
{
    if (!dpy())
        return {0, 0, 0, 0};
    return {0, 0, DisplayWidth(dpy(), DefaultScreen(dpy())),
            DisplayHeight(dpy(), DefaultScreen(dpy()))};
}

bool BrowserSession::fullScreen()
{
    return dpy() && window_ && x11::placeOf(dpy(), window_) == screen() && geometry() == screen();
}

Ending BrowserSession::waitForEnd(int timeoutMs)
{
    std::string status;
    timing::waitUntil(
        [&] {
            status =
                failure_.empty() ? evaluate("String(document.body.dataset.exitStatus ?? '')") : "";
            return !status.empty() || !failure_.empty();
        },
        timeoutMs);
    if (status.empty())
        return {};
    return {Ending::Exited, std::atoi(status.c_str())};
}

std::string BrowserSession::evaluate(const std::string& expression)
{
    return driver_.evaluate(expression);
}

bool BrowserSession::waitFor(const std::string& expression, const std::string& expected,
                             int timeoutMs)
{
    return driver_.waitFor(expression, expected, timeoutMs);
}

std::string BrowserSession::errorPanel()
{
    long from = 0;
    return driver_.lines("stderr", from);
}

std::string BrowserSession::requests() { return driver_.requests(); }

std::string BrowserSession::errors() { return driver_.errors(); }
