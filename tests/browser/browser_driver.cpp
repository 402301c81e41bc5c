// SPDX-License-Identifier: MIT
// The node helper started, asked and ended.
#include "browser/browser_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/timing.h"

using timing::after;
using timing::Clock;
// In the order written, for the failures that quote a request.
using Json = nlohmann::ordered_json;

namespace {

// Seconds on two busy cores, where a browser can fall far behind.
const int answerMs = 60000;

std::string helperPath()
{
    const char* path = std::getenv("PELK_WEB_DRIVER");
    return path ? path : PELK_WEB_DRIVER_DEFAULT;
}

// The dump has no indentation, and JSON escapes a line break inside a string, so whatever the
// request holds stays on one line, as the protocol needs.
std::string text(const Json& request)
{
    // Never throws: text that is not UTF-8 is sent with U+FFFD in its place.
    return request.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

bool BrowserDriver::start(const char* engine, const std::string& folder,
                          const std::vector<std::string>& browserArgs, const std::string& display,
                          bool touchScreen, int screenScale)
{
    std::vector<std::string> argv = {PELK_NODE, helperPath(), engine, folder};
    if (touchScreen)
        argv.emplace_back("--touch-screen");
    argv.insert(argv.end(), browserArgs.begin(), browserArgs.end());
    if (!launch(argv, display, screenScale))
        return false;
    // The helper speaks first here: its opening answer has the same form as any other, so
    // readAnswer() takes it without a request. On a timeout or an early exit `line` is still empty
    // and the message ends at the colon.
    std::string line, started;
    if (!readAnswer(line, started, answerMs) || line.rfind("ok ", 0) != 0) {
        failure_ = "the browser did not start: " + line;
        return false;
    }
    // Told not to throw, the parser gives a discarded value for malformed text, which is no object
    // and so takes the failure path below.
    const Json fields = Json::parse(started, nullptr, false);
    if (!fields.is_object()) {
        failure_ = "the browser's helper started with " + started;
        return false;
    }
    // Without a pid in the answer this stays -1, and the destructor then leaves the browser's
    // group alone.
    browser_ = fields.value("pid", -1);
    version_ = fields.value("version", "");
    return true;
}

bool BrowserDriver::launch(std::vector<std::string> argv, const std::string& display,
                           int screenScale)
{
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the helper; the copies dup2() makes below
    // do not carry the flag. Had the helper inherited in[1], its input would never end when the
    // destructor closes this side.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        failure_ = "no pipes";
        return false;
    }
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
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        if (screenScale != 1)
            setenv("GDK_SCALE", std::to_string(screenScale).c_str(), 1);
        else
            unsetenv("GDK_SCALE");
        // The sanitizer build's preload is for the viewer, not for browsers.
        unsetenv("LD_PRELOAD");
        // execv() wants a null-terminated array of writable pointers. They point into `argv`, this
        // function's own copy, which must stay unchanged until the call.
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv() failed. _exit() skips the exit handlers and the stream buffers
        // copied from the test process. launch() still returns true in the parent; start() notices
        // when the pipe ends without an answer.
        _exit(127);
    }
    // The parent must let go of the helper's ends: while it held out[1] itself, read() would never
    // report the end of the stream after the helper's death.
    close(in[0]);
    close(out[1]);
    toHelper_ = in[1];
    fromHelper_ = out[0];
    std::signal(SIGPIPE, SIG_IGN);  // a helper that died must not take the test along
    return true;
}

BrowserDriver::~BrowserDriver()
{
    if (toHelper_ >= 0)
        close(toHelper_);  // the helper ends the browser when its input ends
    // The leading :: reaches the free function, which the member waitFor() would otherwise hide.
    if (helper_ > 0 && ::waitFor(helper_, 10000) == -1)
        stop(helper_);
    // Whatever outlived the helper: its group, and the browser's own.
    if (helper_ > 0)
        kill(-helper_, SIGKILL);
    // A negative pid addresses a whole process group. The check matters: with -1 the call would
    // aim at process 1.
    if (browser_ > 0)
        kill(-browser_, SIGKILL);
    if (fromHelper_ >= 0)
        close(fromHelper_);
}

bool BrowserDriver::readAnswer(std::string& line, std::string& result, int timeoutMs)
{
    // One deadline for both parts, so the line and the result's bytes share timeoutMs.
    const auto end = after(timeoutMs);
    // Reads until `pending_` holds `enough` bytes (a line's end where it is
    // npos), or false once `end` has passed or the helper has gone.
    auto fill = [&](std::size_t enough) {
        for (;;) {
            // Bytes already held are looked at before the clock, so an answer that has arrived is
            // taken even when the time is up.
            if (enough == std::string::npos ? pending_.find('\n') != std::string::npos
                                            : pending_.size() >= enough)
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fromHelper_, POLLIN, 0};
            // A timeout or an interrupted poll() only goes round again; the check of `left` above
            // is what ends the loop.
            if (poll(&p, 1, int(left.count())) <= 0)
                continue;
            char buffer[65536];
            // One read may bring a piece of an answer or more than was asked for; the surplus
            // waits in `pending_`.
            const ssize_t n = read(fromHelper_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending_.append(buffer, std::size_t(n));
        }
    };
    if (!fill(std::string::npos))
        return false;
    const std::size_t eol = pending_.find('\n');
    line = pending_.substr(0, eol);
    pending_.erase(0, eol + 1);
    if (line.rfind("ok ", 0) != 0) {
        result.clear();
        return true;  // an error's line has no bytes after it
    }
    // The size counts bytes, so a result may hold line breaks itself. With "ok 5\nhello" pending,
    // `line` is "ok 5", the number after the first three characters is 5, and "hello" is taken.
    const std::size_t size = std::strtoul(line.c_str() + 3, nullptr, 10);
    if (!fill(size))
        return false;
    result = pending_.substr(0, size);
    pending_.erase(0, size);
    return true;
}

std::string BrowserDriver::call(const std::string& request, bool quoted)
{
    // Answers are matched to requests by order alone. After a timeout a late answer could pass for
    // the next request's, so the first failure stops all further traffic, and its message is kept.
    if (!failure_.empty())
        return {};
    const std::string line = request + "\n";
    // With SIGPIPE ignored since launch(), a write to a dead helper returns -1 and ends here; a
    // short write counts as the same failure.
    if (write(toHelper_, line.data(), line.size()) != ssize_t(line.size())) {
        failure_ = "the browser helper has gone";
        return {};
    }
    std::string answer, result;
    if (!readAnswer(answer, result, answerMs)) {
        failure_ = "no answer to " + request;
        return {};
    }
    if (answer.rfind("ok ", 0) != 0) {
        const std::string error = "error ";
        // For the answer "error no such page", an unquoted call keeps "no such page", a quoted one
        // puts the request in front of the whole line. An answer that is neither "ok " nor "error
        // " is quoted either way.
        failure_ = quoted || answer.rfind(error, 0) != 0 ? request + ": " + answer
                                                         : answer.substr(error.size());
        return {};
    }
    return result;
}

int BrowserDriver::open(const PageToOpen& page)
{
    Json request = {{"op", "open"}};
    if (!page.url.empty())
        request["url"] = page.url;
    else if (!page.file.empty())
        request["file"] = page.file;
    else
        request["page"] = page.page;
    Json before = page.before;
    // A script with an argument goes as a pair among the plain names: `before` {"a"} with
    // holdAtFrame 30 is sent as ["a",["hold",30]]. Frame 0 adds nothing.
    if (page.holdAtFrame)
        before.push_back({"hold", page.holdAtFrame});
    request["before"] = before;
    // A failed call gives an empty string and so 0 ms; failed() tells that from a fast load.
    return std::atoi(call(text(request), false).c_str());
}

std::string BrowserDriver::evaluate(const std::string& expression)
{
    return call(text({{"op", "evaluate"}, {"expression", expression}}));
}

bool BrowserDriver::waitFor(const std::string& expression, const std::string& expected,
                            int timeoutMs)
{
    bool seen = false;
    // A failure ends the polling early, since later evaluate() calls would return at once with
    // nothing. A single evaluate() can itself wait up to answerMs, whatever timeoutMs says.
    timing::waitUntil(
        [&] {
            seen = evaluate(expression) == expected;
            return seen || failed();
        },
        timeoutMs);
    return seen;
}

std::string BrowserDriver::lines(const std::string& panel, long& from)
{
    const std::string answer = call(text({{"op", "lines"}, {"panel", panel}, {"from", from}}));
    // The answer's first line is the new number, the rest the panel's text: "6\nfoo\nbar\n" sets
    // `from` to 6 and returns "foo\nbar\n". Without a line break, as after a failure, `from` keeps
    // its value and the next call asks for the same lines.
    const std::size_t eol = answer.find('\n');
    if (eol == std::string::npos)
        return {};
    from = std::atol(answer.substr(0, eol).c_str());
    return answer.substr(eol + 1);
}

void BrowserDriver::emulate(const Device& device)
{
    // The result is dropped; a refusal shows only through failed().
    call(text({{"op", "emulate"},
               {"device",
                {{"width", device.width},
                 {"height", device.height},
                 {"scale", device.scale},
                 {"touch", device.touch}}}}));
}

std::string BrowserDriver::touch(int finger, const char* action, double x, double y)
{
    return call(
        text({{"op", "touch"}, {"finger", finger}, {"action", action}, {"x", x}, {"y", y}}));
}

void BrowserDriver::insertText(const std::string& text)
{
    // The parameter hides the function of the same name, hence the ::.
    call(::text({{"op", "insertText"}, {"text", text}}));
}

// For this and the three requests below, an empty string means either nothing to report or a
// failure; failed() tells which.
std::string BrowserDriver::axe() { return call(text({{"op", "axe"}})); }

std::string BrowserDriver::heard() { return call(text({{"op", "heard"}})); }

std::string BrowserDriver::requests() { return call(text({{"op", "requests"}})); }

std::string BrowserDriver::errors() { return call(text({{"op", "errors"}})); }
