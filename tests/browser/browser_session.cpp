// SPDX-License-Identifier: MIT
// The page in a browser on the session's own X server, driven through the
// node helper for what only a driver can do and through XTest for input.
#include "browser/browser_session.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/process.h"
#include "support/timing.h"
#include "support/x11_input.h"
#include "support/xwindow.h"

using timing::after;
using timing::Clock;
using timing::pause;

namespace {

// How long a move or a button may take to reach the page: seconds on two
// busy cores, where a browser can fall far behind.
const int inputWaitMs = 10000;

// Large enough for the browser's window (1400 x 1000 at the top-left
// corner) and the positions around the canvas that the echo cases use.
const char* const screenSize = "1600x1200x24";

std::string fromBase64(const std::string& text)
{
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t d = digits.find(c);
        if (d == std::string::npos)
            continue;  // padding
        value = (value << 6) | unsigned(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((value >> bits) & 0xff);
        }
    }
    return out;
}

// Text as a JSON string.
std::string json(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// A field of the helper's first line, a small JSON object: the number or
// the string after "name":.
std::string field(const std::string& json, const std::string& name)
{
    std::size_t at = json.find('"' + name + "\":");
    if (at == std::string::npos)
        return {};
    at += name.size() + 3;
    if (at < json.size() && json[at] == '"') {
        const std::size_t end = json.find('"', at + 1);
        return json.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    return json.substr(at, json.find_first_of(",}", at) - at);
}

const char* engineName(Platform engine)
{
    switch (engine) {
    case Platform::Firefox: return "firefox";
    case Platform::WebKit: return "webkit";
    default: return "chromium";
    }
}

std::string helperPath()
{
    const char* path = std::getenv("PELK_WEB_DRIVER");
    return path ? path : PELK_WEB_DRIVER_DEFAULT;
}

// Where the canvas lies in the page, in CSS pixels (one to a screen pixel
// here), and whether it is the page's full-screen element: "x,y,w,h,f".
const char* const canvasPlace = R"((() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.top), c.width, c.height,
            document.fullscreenElement === c ? 1 : 0].join();
})())";

}  // namespace

std::string webBuildPath()
{
    const char* path = std::getenv("PELK_WEB_BUILD");
    return path ? path : PELK_WEB_BUILD_DEFAULT;
}

const std::vector<Platform>& browserEngines()
{
    static const std::vector<Platform> engines = {Platform::Chromium, Platform::Firefox,
                                                  Platform::WebKit};
    return engines;
}

std::string whyTheBrowserKeepsF11(Platform engine)
{
    if (engine != Platform::WebKit)
        return {};
    return "WebKitGTK's MiniBrowser keeps F11 for its own window's full screen: the page never "
           "sees the key (measured: no echo, the canvas stays 600 x 560)";
}

BrowserSession::BrowserSession(Platform engine, const PageOptions& options) : engine_(engine)
{
    if (!start(options))
        return;
    if (options.display && !findPage(options.drawn))
        return;
    // The first frame clears to white.
    if (options.drawn && options.holdAtFrame == 0 && !waitForPixel(2, 2, rgb(1, 1, 1), 20000))
        failure_ = "the page was never drawn; its errors: " + errors();
}

bool BrowserSession::start(const PageOptions& options)
{
    if (options.display) {
        if (!display_.start({}, options.windowManager, screenSize)) {
            failure_ = display_.failure();
            return false;
        }
        for (const std::string& keysym : options.keysyms)
            x11::keycodeOf(dpy(), keysym.c_str());
    }
    const std::string& displayName = display_.name();

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        failure_ = "no pipes";
        return false;
    }
    // A page given by URL needs no server of the tests'.
    std::vector<std::string> argv = {PELK_NODE, helperPath(), engineName(engine_),
                                     options.url.empty() ? webBuildPath() : "-"};
    argv.insert(argv.end(), options.browserArgs.begin(), options.browserArgs.end());
    helper_ = fork();
    if (helper_ == 0) {
        // A process group of its own, so that all it started can be ended
        // at once; and it ends the browser when the test process dies.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(in[0], 0);
        dup2(out[1], 1);
        setenv("NODE_PATH", PELK_NODE_MODULES, 1);
        setenv("PUPPETEER_SKIP_DOWNLOAD", "1", 1);
        if (displayName.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", displayName.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // The sanitizer build's preload is for the viewer, not for browsers.
        unsetenv("LD_PRELOAD");
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toHelper_ = in[1];
    fromHelper_ = out[0];
    std::signal(SIGPIPE, SIG_IGN);  // a helper that died must not take the test along

    std::string line;
    if (!readLine(line, 60000) || line.rfind("ok ", 0) != 0) {
        failure_ = "the browser did not start: " + line;
        return false;
    }
    const std::string started = fromBase64(line.substr(3));
    browser_ = std::atoi(field(started, "pid").c_str());
    version_ = field(started, "version");

    std::string open = R"({"op":"open")";
    open += !options.url.empty()    ? R"(,"url":)" + json(options.url)
            : !options.file.empty() ? R"(,"file":)" + json(options.file)
                                    : R"(,"page":)" + json(options.page);
    std::string before;
    for (const std::string& script : options.before)
        before += (before.empty() ? "" : ",") + json(script);
    if (options.holdAtFrame)
        before += (before.empty() ? "" : ",") + std::string(R"(["hold",)") +
                  std::to_string(options.holdAtFrame) + "]";
    open += R"(,"before":[)" + before + "]}";
    loadMs_ = std::atoi(call(open).c_str());
    return failure_.empty();
}

bool BrowserSession::findPage(bool running)
{
    // The browser's window: the largest one mapped at the top.
    for (auto end = after(20000); !window_ && Clock::now() < end; pause(50))
        window_ = largestTopWindow(dpy(), 600);
    if (!window_) {
        failure_ = "the browser's window did not appear";
        return false;
    }
    // A window manager places and frames a new window in steps.
    Geometry last = x11::placeOf(dpy(), window_);
    for (auto still = after(300), end = after(10000); Clock::now() < still && Clock::now() < end;
         pause(20)) {
        const Geometry now = x11::placeOf(dpy(), window_);
        if (!(now == last))
            still = after(300);
        last = now;
    }
    // Where the page lies on the screen: real pointer moves over it, below
    // the canvas, and the positions the page saw. Two moves must agree: a
    // browser may report a move of its own at the pointer's old place once
    // the page has loaded (Chromium, now and then), which the first move's
    // reading can catch instead of the move made.
    bool placed = false;
    for (int round = 0; round < 5 && !placed; ++round) {
        int origin[2][2] = {};
        bool seen = true;
        for (int k = 0; k < 2 && seen; ++k) {
            int px = last.x + last.width / 2 - 40 * k, py = last.y + last.height - 30 - 10 * k;
            int cx = 0, cy = 0;
            seen = moveAndSee(px, py, cx, cy);
            origin[k][0] = px - cx;
            origin[k][1] = py - cy;
        }
        placed = seen && origin[0][0] == origin[1][0] && origin[0][1] == origin[1][1];
        originX_ = origin[1][0];
        originY_ = origin[1][1];
    }
    if (!placed) {
        failure_ = "the page saw no pointer move where it was made";
        return false;
    }
    // A person clicks the picture to type into it: the browser's own
    // controls (its address bar) may have the keyboard after opening a page.
    // The left button is silent in the viewer; the move onto the canvas
    // echoes, and the settle takes it away (and proves that keys arrive).
    // On busy cores a click can come before the browser is ready for it:
    // a person would click again.
    for (int click = 0; click < 3; ++click) {
        pointer(1 + click, 1);
        // The browser's window is the one its title names the page in: the
        // largest one may have been another of the browser's (seen on a
        // first start in a fresh root, where the page then never had the
        // keyboard), and the one under the pointer can be a bubble of its.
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

BrowserSession::~BrowserSession()
{
    if (toHelper_ >= 0)
        close(toHelper_);  // the helper ends the browser when its input ends
    if (helper_ > 0 && ::waitFor(helper_, 10000) == -1)
        stop(helper_);
    // Whatever outlived the helper: its group, and the browser's own.
    if (helper_ > 0)
        kill(-helper_, SIGKILL);
    if (browser_ > 0)
        kill(-browser_, SIGKILL);
    if (fromHelper_ >= 0)
        close(fromHelper_);
}

bool BrowserSession::readLine(std::string& line, int timeoutMs)
{
    for (auto end = after(timeoutMs);;) {
        if (const std::size_t at = pending_.find('\n'); at != std::string::npos) {
            line = pending_.substr(0, at);
            pending_.erase(0, at + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fromHelper_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = read(fromHelper_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, std::size_t(n));
    }
}

std::string BrowserSession::call(const std::string& json)
{
    if (!failure_.empty())
        return {};
    const std::string line = json + "\n";
    if (write(toHelper_, line.data(), line.size()) != ssize_t(line.size())) {
        failure_ = "the browser helper has gone";
        return {};
    }
    std::string reply;
    if (!readLine(reply, 60000)) {
        failure_ = "no answer to " + json;
        return {};
    }
    if (reply.rfind("ok ", 0) != 0) {
        failure_ = json + ": " + reply;
        return {};
    }
    return fromBase64(reply.substr(3));
}

void BrowserSession::focus()
{
    if (!dpy() || !window_)
        return;
    XRaiseWindow(dpy(), window_);
    XSetInputFocus(dpy(), window_, RevertToParent, CurrentTime);
    XSync(dpy(), False);
}

bool BrowserSession::moveAndSee(int& x, int& y, int& clientX, int& clientY)
{
    const int before = moves_;
    x11::moveTo(dpy(), x, y);
    lastX_ = x;
    lastY_ = y;
    // The screen's edge stops the pointer: where it is now is what the page sees.
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(dpy(), DefaultRootWindow(dpy()), &root, &child, &x, &y, &winX, &winY, &mask);
    for (auto end = after(inputWaitMs); Clock::now() < end && failure_.empty(); pause(10)) {
        const std::string seen = evaluate("[window.__moves, ...window.__pointer].join()");
        int v[3] = {0, 0, 0};
        const char* at = seen.c_str();
        for (int& value : v) {
            char* next = nullptr;
            value = int(std::strtol(at, &next, 10));
            at = *next == ',' ? next + 1 : next;
        }
        if (v[0] > before) {
            moves_ = v[0];
            clientX = v[1];
            clientY = v[2];
            return true;
        }
    }
    return false;
}

// Without a display (a headless browser) there is no input to give.
void BrowserSession::pointer(int x, int y)
{
    if (!dpy())
        return;
    // Firefox hands pointer moves to the page at its next frame, keys at
    // once: a key pressed straight after a move would overtake it, which no
    // person's hand is quick enough to do. Each move is waited for until
    // the page has seen it; where it saw it says where the page lies now
    // (a browser may move it after it opened, measured once in Chromium on
    // two busy cores), and a move that missed is made again.
    for (int tries = 0; tries < 3; ++tries) {
        const Geometry g = geometry();
        int sx = g.x + x, sy = g.y + y;
        int cx = 0, cy = 0;
        if ((sx == lastX_ && sy == lastY_) || !moveAndSee(sx, sy, cx, cy) || fullScreenNow_ ||
            (sx - cx == originX_ && sy - cy == originY_))
            return;
        originX_ = sx - cx;
        originY_ = sy - cy;
    }
}

void BrowserSession::press(const char* keysym)
{
    if (dpy())
        x11::key(dpy(), keysym, true);
}

void BrowserSession::release(const char* keysym)
{
    if (dpy())
        x11::key(dpy(), keysym, false);
}

// WebKitGTK hands buttons to the page later than the keys sent after them
// (measured: a right click's echo after the marker key's): each one is
// waited for, as the pointer's moves are.
void BrowserSession::buttonDown(unsigned button) { sendButton(button, true); }

void BrowserSession::buttonUp(unsigned button) { sendButton(button, false); }

void BrowserSession::sendButton(unsigned button, bool down)
{
    if (!dpy())
        return;
    x11::button(dpy(), button, down);
    // A wheel's step is one event, for the press.
    if (button >= 4 && button <= 7 && !down)
        return;
    const char* const seen = "String(window.__buttons)";
    if (!waitFor(seen, std::to_string(++buttons_), inputWaitMs))
        buttons_ = std::atoi(evaluate(seen).c_str());  // one the page did not get
}

void BrowserSession::setAutoRepeat(unsigned delayMs, unsigned intervalMs)
{
    if (dpy())
        x11::autoRepeat(dpy(), delayMs, intervalMs);
}

std::string BrowserSession::readUntil(const std::string& text, int timeoutMs)
{
    for (auto end = after(timeoutMs);;) {
        if (const std::size_t at = output_.find(text); at != std::string::npos) {
            std::string read = output_.substr(0, at + text.size());
            output_.erase(0, at + text.size());
            return read;
        }
        if (Clock::now() >= end || !failure_.empty())
            break;
        const std::string lines =
            call(R"({"op":"lines","from":)" + std::to_string(consoleLine_) + "}");
        if (const std::size_t eol = lines.find('\n'); eol != std::string::npos) {
            consoleLine_ = std::atol(lines.substr(0, eol).c_str());
            output_ += lines.substr(eol + 1);
        }
        if (output_.find(text) == std::string::npos)
            pause(20);
    }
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
    return x11::pixels(dpy(), DefaultRootWindow(dpy()), g.x + x, g.y + y, width, height);
}

Geometry BrowserSession::geometry()
{
    int v[5] = {0, 0, 0, 0, 0};
    // Five numbers; anything else (seen once in WebKitGTK under load: a
    // canvas of no size) is asked again.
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
    return {originX_ + v[0], originY_ + v[1], v[2], v[3]};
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
    for (auto end = after(timeoutMs); failure_.empty(); pause(20)) {
        const std::string status = evaluate("String(document.body.dataset.exitStatus ?? '')");
        if (!status.empty())
            return {Ending::Exited, std::atoi(status.c_str())};
        if (Clock::now() >= end)
            break;
    }
    return {};
}

std::string BrowserSession::evaluate(const std::string& expression)
{
    return call(R"({"op":"evaluate","expression":)" + json(expression) + "}");
}

bool BrowserSession::waitFor(const std::string& expression, const std::string& expected,
                             int timeoutMs)
{
    for (auto end = after(timeoutMs); Clock::now() < end && failure_.empty(); pause(20))
        if (evaluate(expression) == expected)
            return true;
    return false;
}

std::string BrowserSession::errorPanel()
{
    const std::string lines = call(R"({"op":"lines","panel":"stderr","from":0})");
    const std::size_t eol = lines.find('\n');
    return eol == std::string::npos ? lines : lines.substr(eol + 1);
}

std::string BrowserSession::requests() { return call(R"({"op":"requests"})"); }

std::string BrowserSession::errors() { return call(R"({"op":"errors"})"); }
