// SPDX-License-Identifier: MIT
// The page in headless Chromium, driven through the node helper.
#include "web_session.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "support/process.h"
#include "support/timing.h"
#include "support/xserver.h"

using namespace std::string_literals;
using timing::after;
using timing::Clock;

namespace {

// Gathers six bits per digit and gives out a byte as soon as eight are there. For "TWFu", T (19)
// and W (22) make 1238 with 12 bits held; shifting right by 4 gives 77, 'M', and 4 bits wait for
// the next digit. Bits left over at the end are dropped.
std::string fromBase64(const std::string& text)
{
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        std::size_t d = digits.find(c);
        if (d == std::string::npos)
            continue;  // padding
        value = (value << 6) | unsigned(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bytes already given out stay in the upper part of value, so the mask is needed to
            // cut them off.
            out += char((value >> bits) & 0xff);
        }
    }
    return out;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + '"';
}

// X11 keysym names, as the shared cases use them, to the names of the
// browser's keys (KeyboardEvent.code), so that Shift gives the shifted
// character as a keyboard would.
std::string browserKey(const std::string& keysym)
{
    static const std::map<std::string, std::string> names = {
        {"Shift_L", "ShiftLeft"},     {"Shift_R", "ShiftRight"},
        {"Control_L", "ControlLeft"}, {"Control_R", "ControlRight"},
        {"Alt_L", "AltLeft"},         {"Alt_R", "AltRight"},
        {"BackSpace", "Backspace"},   {"Return", "Enter"},
        {"Left", "ArrowLeft"},        {"Up", "ArrowUp"},
        {"Right", "ArrowRight"},      {"Down", "ArrowDown"},
        {"Prior", "PageUp"},          {"Next", "PageDown"},
        {"comma", "Comma"},           {"period", "Period"},
        {"grave", "Backquote"},       {"space", "Space"},
        {"slash", "Slash"},           {"bracketleft", "BracketLeft"},
    };
    if (auto found = names.find(keysym); found != names.end())
        return found->second;
    // "a" becomes "KeyA". A capital letter matches no rule here and is passed on unchanged.
    if (keysym.size() == 1 && keysym[0] >= 'a' && keysym[0] <= 'z')
        return std::string("Key") + char(std::toupper(static_cast<unsigned char>(keysym[0])));
    if (keysym.size() == 1 && keysym[0] >= '0' && keysym[0] <= '9')
        return "Digit" + keysym;
    return keysym;  // F1 to F12, Tab, Delete, Escape, Home, End, Insert
}

// The environment variable wins over the path compiled in, even when it is set but empty.
std::string helperPath()
{
    const char* path = std::getenv("PELK_WEB_DRIVER");
    return path ? path : PELK_WEB_DRIVER_DEFAULT;
}

}  // namespace

std::string webBuildPath()
{
    const char* path = std::getenv("PELK_WEB_BUILD");
    return path ? path : PELK_WEB_BUILD_DEFAULT;
}

// Never throws for a browser that fails to start: the reason goes into failure_, which the caller
// has to check first. Every later call() then returns empty at once.
WebSession::WebSession(const PageOptions& options)
{
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the helper. If the helper held the write
    // end of its own input, it would never see that input end when the destructor closes it. The
    // copies dup2 makes on 0 and 1 do not carry the flag and survive execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        failure_ = "no pipes";
        return;
    }
    std::vector<std::string> argv = {PELK_NODE, helperPath(), webBuildPath()};
    // If fork fails, helper_ is -1 and the parent's path runs on: with no writer left on the pipe,
    // readLine() meets end of file and the start is reported as failed.
    helper_ = fork();
    if (helper_ == 0) {
        // Its own process group, the browser's with it, so that stop() can
        // end them all.
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        setenv("NODE_PATH", PELK_NODE_MODULES, 1);
        // Headless: no display of a test's X server for the browser to use.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD", "1", 1);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
        // from the test process; the parent notices through the closed pipe.
        _exit(127);
    }
    // The parent must give up the child's ends, or a dead helper would show neither as end of file
    // on reading nor as an error on writing.
    close(in[0]);
    close(out[1]);
    toHelper_ = in[1];
    fromHelper_ = out[0];
    signal(SIGPIPE, SIG_IGN);  // a helper that died must not take the test along

    std::string line;
    // The helper speaks first, with a greeting that answers no command, so it is read here and not
    // through call().
    if (!readLine(line, 60000) || line.rfind("ok ", 0) != 0) {
        failure_ = "the browser did not start: " + line;
        return;
    }
    std::string open = R"({"op":"open")";
    // A file takes precedence over a page. The defaults give
    // {"op":"open","page":"pelk-viewer.html"}.
    open += options.file.empty() ? R"(,"page":)" + quoted(options.page)
                                 : R"(,"file":)" + quoted(options.file);
    if (options.holdAtFrame)
        open += R"(,"hold":)" + std::to_string(options.holdAtFrame);
    call(open + "}");
    if (!failure_.empty())
        return;
    // The first frame clears to white.
    if (options.holdAtFrame == 0 && !waitForPixel(2, 2, rgb(1, 1, 1), 20000))
        failure_ = "the page was never drawn; script errors: " + pageErrors();
}

// The order matters: end the helper's input, give it 10 seconds to finish, stop it if it has not,
// then kill what remains of its process group. The group's number is the helper's pid because the
// child called setpgid(0, 0). Members still at -1 are skipped, so a half-built session can be
// destroyed too.
WebSession::~WebSession()
{
    if (toHelper_ >= 0)
        close(toHelper_);  // the helper ends the browser when its input ends
    // The leading :: picks the free function, which the member waitFor() would otherwise hide.
    if (helper_ > 0 && ::waitFor(helper_, 10000) == -1)
        stop(helper_);
    // Whatever of the group outlived the helper.
    if (helper_ > 0)
        kill(-helper_, SIGKILL);
    if (fromHelper_ >= 0)
        close(fromHelper_);
}

// Looks in pending_ before the clock, so a line that has already arrived is returned even when the
// time is up. One read may bring several lines or part of one; the remainder waits in pending_ for
// the next call.
bool WebSession::readLine(std::string& line, int timeoutMs)
{
    for (auto end = after(timeoutMs);;) {
        if (std::size_t at = pending_.find('\n'); at != std::string::npos) {
            line = pending_.substr(0, at);
            pending_.erase(0, at + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fromHelper_, POLLIN, 0};
        // A timeout and an interrupted poll both go round again, where the time left is worked out
        // afresh.
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[65536];
        ssize_t n = read(fromHelper_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, std::size_t(n));
    }
}

// One command line out, one reply line back. Results travel as base64, so pixels and text with
// newlines fit on one line. The first failure sticks: after a timeout, a late reply can therefore
// not be taken for the answer to the next command.
std::string WebSession::call(const std::string& json)
{
    if (!failure_.empty())
        return {};
    std::string line = json + "\n";
    // With SIGPIPE ignored, a dead helper shows here as -1; a partial write counts as a failure as
    // well.
    if (write(toHelper_, line.data(), line.size()) != ssize_t(line.size())) {
        failure_ = "the browser helper has gone";
        return {};
    }
    std::string reply;
    if (!readLine(reply, 60000)) {
        failure_ = "no answer to " + json;
        return {};
    }
    // A refused command also fails the running test on the spot, whereas a lost or silent helper
    // only sets failure_.
    if (reply.rfind("ok ", 0) != 0) {
        failure_ = json + ": " + reply;
        ADD_FAILURE() << failure_;
        return {};
    }
    return fromBase64(reply.substr(3));
}

void WebSession::pointer(int x, int y)
{
    call(R"({"op":"move","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
}

void WebSession::taps(const char* keysym, int count)
{
    call(R"({"op":"taps","key":)" + quoted(browserKey(keysym)) + R"(,"count":)" +
         std::to_string(count) + "}");
}

void WebSession::press(const char* keysym)
{
    call(R"({"op":"down","key":)" + quoted(browserKey(keysym)) + "}");
}

void WebSession::release(const char* keysym)
{
    call(R"({"op":"up","key":)" + quoted(browserKey(keysym)) + "}");
}

// press() returns only once the helper has answered, so the key is down before its release is
// sent.
void WebSession::tap(const char* keysym)
{
    press(keysym);
    release(keysym);
}

// X11's buttons: 1 to 3 are the browser's left, middle and right; 4 and 5
// turn the wheel up and down, one step each press.
void WebSession::buttonDown(unsigned button)
{
    if (button == 4 || button == 5) {
        call(R"({"op":"wheel","dy":)"s + (button == 4 ? "-100" : "100") + "}");
        return;
    }
    const char* name = button == 1 ? "left" : button == 2 ? "middle" : "right";
    call(R"({"op":"button","down":true,"button":")"s + name + "\"}");
}

void WebSession::buttonUp(unsigned button)
{
    if (button == 4 || button == 5)
        return;  // the wheel's step was press and release at once
    const char* name = button == 1 ? "left" : button == 2 ? "middle" : "right";
    call(R"({"op":"button","down":false,"button":")"s + name + "\"}");
}

// The parameters go in unquoted, so they must be valid JSON without a raw newline, which would
// split the command in two.
void WebSession::rawKey(const std::string& parameters)
{
    call(R"({"op":"raw","event":)" + parameters + "}");
}

// Text after the match stays in output_ for the next call. On a timeout or failure all the text
// collected is handed out and forgotten, with a note at its end, so that a comparison in a test
// shows what did come.
std::string WebSession::readUntil(const std::string& text, int timeoutMs)
{
    for (auto end = after(timeoutMs);;) {
        if (std::size_t at = output_.find(text); at != std::string::npos) {
            std::string read = output_.substr(0, at + text.size());
            output_.erase(0, at + text.size());
            return read;
        }
        if (Clock::now() >= end || !failure_.empty())
            break;
        std::string lines = call(R"({"op":"lines","from":)" + std::to_string(consoleLine_) + "}");
        // The reply's first line is the number to ask from next time; the console text follows it.
        std::size_t eol = lines.find('\n');
        if (eol != std::string::npos) {
            consoleLine_ = std::atol(lines.substr(0, eol).c_str());
            output_ += lines.substr(eol + 1);
        }
        if (output_.find(text) == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string all = output_;
    output_.clear();
    return all + "[no " + text + " within " + std::to_string(timeoutMs) + " ms]";
}

std::string WebSession::settle(int timeoutMs)
{
    // Two marker keys in turn, as the X11 session does.
    const char* key = markerKey_ ? "z" : "x";
    markerKey_ = !markerKey_;
    tap(key);
    const std::string marker = "Pressed key : "s + key + " at position : (";
    std::string read = readUntil(marker, timeoutMs);
    // A read that timed out ends in readUntil()'s note and not in the marker; it is returned
    // whole, so the note reaches the test.
    if (read.size() < marker.size() ||
        read.compare(read.size() - marker.size(), marker.size(), marker))
        return read;
    // Takes the rest of the marker's own line, such as "120,45)" and its newline, so that it does
    // not turn up in the next read.
    readUntil(")\n", timeoutMs);
    return read.substr(0, read.size() - marker.size());
}

std::vector<Rgb> WebSession::pixels(int x, int y, int width, int height)
{
    std::string rgba =
        call(R"({"op":"pixels","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
             R"(,"w":)" + std::to_string(width) + R"(,"h":)" + std::to_string(height) + "}");
    std::vector<Rgb> out;
    // Four bytes a pixel, the alpha dropped. The unsigned cast keeps 0xff at 255 where char is
    // signed.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back({int((unsigned char)rgba[i]), int((unsigned char)rgba[i + 1]),
                       int((unsigned char)rgba[i + 2])});
    // An answer of the wrong size becomes -1 throughout, which no real channel can be. The result
    // thus has width times height entries even after a failure, and pixel() can take its first.
    if (out.size() != std::size_t(width) * std::size_t(height))
        out.assign(std::size_t(width) * std::size_t(height), Rgb{-1, -1, -1});
    return out;
}

// Gives up as soon as failure_ is set, since no later sample could succeed.
bool WebSession::waitForPixel(int x, int y, const Rgb& expected, int timeoutMs)
{
    for (auto end = after(timeoutMs); Clock::now() < end && failure_.empty();) {
        if (near(pixel(x, y), expected))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string WebSession::evaluate(const std::string& expression)
{
    return call(R"({"op":"evaluate","expression":)" + quoted(expression) + "}");
}

bool WebSession::waitFor(const std::string& expression, const std::string& expected, int timeoutMs)
{
    for (auto end = after(timeoutMs); Clock::now() < end && failure_.empty();) {
        if (evaluate(expression) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string WebSession::errorPanel()
{
    std::string lines = call(R"({"op":"lines","panel":"stderr","from":0})");
    std::size_t eol = lines.find('\n');
    return eol == std::string::npos ? lines : lines.substr(eol + 1);
}

std::string WebSession::pageErrors() { return call(R"({"op":"errors"})"); }
