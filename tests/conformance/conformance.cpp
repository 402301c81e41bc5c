// SPDX-License-Identifier: MIT
// The conformance kit: the behaviours every build of the viewer is held to,
// run against the build or the page its command line names, one line for
// each, after a first look that the target can be graded at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "preflight.h"
#include "report.h"
#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "shared/layouts.h"
#include "support/glx_visual.h"
#include "support/process.h"
#include "support/viewer_session.h"
#include "support/wine.h"
#include "support/xwindow.h"
#ifdef PELK_KIT_PAGES
#include "browser/browser_session.h"
#endif

// Every session names its viewer (withViewer): the kit has no build of its
// own to fall back on, and PELK_VIEWER means nothing to it.
const char* const pelkViewerDefault = "";

namespace {

// Beside 0 (all passed) and 1 (one or more failed, or the first look).
constexpr int badCommandLine = 2;
[[maybe_unused]] constexpr int notBuiltIn = 3;  // a kit built without pages answers with it

std::string usage()
{
    return "usage: scripts/conformance [--json FILE] [--engine=NAME] [GoogleTest flags] TARGET\n"
           "         (options before or after TARGET)\n"
           "  TARGET: a Linux program (a name without a slash is the file in this folder),\n"
           "  a Windows .exe (under Wine, in $WINEPREFIX) or a page's URL, in each browser\n"
           "  engine or the one --engine names (" +
           platformOptions(true) +
           ");\n"
           "  scripts/conformance --help says what a target must do\n";
}

// The window's place and size as every build opens it, and its arguments
// that a build must not let move it.
const Geometry openedAt{500, 200, 600, 560};
const std::vector<std::string> misleadingArguments = {"-geometry", "300x300+10+10", "--verbose",
                                                      "extra"};

// A build on an X server. For a Windows build, Wine's server is made fresh
// first and ended last, around the viewer (a base is built before the next
// and destroyed after it).
struct WineserverFirst {
    explicit WineserverFirst(const std::string& prefix)
    {
        if (!prefix.empty())
            wineserver.emplace(prefix);
    }
    std::optional<FreshWineserver> wineserver;
};

class OnAnXServer : private WineserverFirst, public ViewerSession {
public:
    OnAnXServer(const std::string& winePrefix, const SessionOptions& options)
        : WineserverFirst(winePrefix), ViewerSession(options)
    {
    }
};

// A kind of build, or a page in one engine: how to start it, what it can
// be held to, and what the kit found in its first look.
class Target {
public:
    Target() = default;
    virtual ~Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    virtual std::string where() const = 0;  // how it is run, for the first line
    // Where the kit runs several, each one's name (for its first look's
    // line), its block of lines' heading, and what its behaviours' suites
    // begin with.
    virtual std::string name() const { return {}; }
    virtual std::string heading() const { return {}; }
    virtual std::string prefix() const { return {}; }
    // The toolkit whose bytes the toolkit's own behaviour expects.
    virtual std::string toolkit() const { return "freeglut on X11"; }
    virtual std::unique_ptr<ViewerUnderTest> start(bool windowManager,
                                                   const std::vector<std::string>& args) const = 0;
    // Why a behaviour ("Suite.Name") cannot be held here, as the line that
    // says so; empty where it can.
    virtual std::string notHeld(const std::string& /*behaviour*/) const { return {}; }
    // Where its drawing area opens, and where F11 again brings it back (the
    // window manager's frame counted).
    virtual Geometry home(ViewerUnderTest& viewer) const = 0;
    // The first look before the behaviours: empty if it can be graded, else
    // why not. The marker keys' echo is looked at there too, where it can be.
    virtual std::string preflight() const { return {}; }

    // The marker keys' echo once looked at: what the marker's own line and
    // the checks that wait on it go by.
    mutable std::optional<MarkerEcho> marker;
};

// Runs the check on a viewer of its own, once that is up and drawn.
template <typename Viewer, typename Check>
void whenStarted(const std::unique_ptr<Viewer>& viewer, const Check& check)
{
    if (viewer->failure().empty())
        check(*viewer);
    else
        ADD_FAILURE() << "the viewer did not start: " << viewer->failure();
}

// The viewer on an X server, for what only X11 shows.
ViewerSession* onX11(ViewerUnderTest& viewer)
{
    auto* session = dynamic_cast<ViewerSession*>(&viewer);
    if (!session)
        ADD_FAILURE() << "not held here: it needs the window on an X server";
    return session;
}

// The native build, another architecture's under an emulator (a script that
// starts it, PELK_VIEWER_PLATFORM naming the platform), or the .exe under
// Wine (with a prefix).
class BuildOnAnXServer : public Target {
public:
    BuildOnAnXServer(std::string program, std::string winePrefix)
        : program_(std::move(program)), winePrefix_(std::move(winePrefix))
    {
    }

    std::string where() const override
    {
        return winePrefix_.empty() ? "on Xvfb" : "under Wine (" + winePrefix_ + ") on Xvfb";
    }
    std::string toolkit() const override
    {
        return winePrefix_.empty() ? Target::toolkit() : "freeglut on Windows";
    }

    std::unique_ptr<ViewerUnderTest> start(bool windowManager,
                                           const std::vector<std::string>& args) const override
    {
        SessionOptions options;
        if (!winePrefix_.empty())
            options.underWine(winePrefix_);
        return std::make_unique<OnAnXServer>(
            winePrefix_,
            options.withViewer(program_).withWindowManager(windowManager).withArgs(args));
    }

    std::string notHeld(const std::string& behaviour) const override
    {
        // Under Wine a key gives what Wine makes of the X keyboard (the
        // layout it matched to one of its own, its dead keys, its code
        // page), which no Windows gives.
        if (!winePrefix_.empty() && behaviour == "Toolkit.KeyboardLayouts")
            return "not held for a Windows build: under Wine its keys are Wine's translation of "
                   "the X keyboard's layout, not Windows' own";
        return {};
    }

    Geometry home(ViewerUnderTest& viewer) const override
    {
        // Windows places the frame there, and Wine's frame has a 4-pixel
        // border and a title bar 19 pixels high (measured; the same under a
        // window manager, which frames Wine's frame). On X11 the window
        // manager puts its own frame's corner there.
        if (viewer.platform() == Platform::Windows)
            return {openedAt.x + 4, openedAt.y + 23, openedAt.width, openedAt.height};
        Geometry home = openedAt;
        if (ViewerSession* session = onX11(viewer)) {
            // left, right, top, bottom
            const auto frame =
                cardinalProperty(session->display(), session->window(), "_NET_FRAME_EXTENTS");
            if (frame.size() == 4) {
                home.x += int(frame[0]);
                home.y += int(frame[2]);
            }
        }
        return home;
    }

    std::string preflight() const override
    {
        std::vector<std::string> command;
        std::optional<FreshWineserver> wineserver;
        if (!winePrefix_.empty()) {
            wineserver.emplace(winePrefix_);
            command = SessionOptions().underWine(winePrefix_).wrapper;
        }
        command.push_back(program_);
        if (std::string problem = checkItStartsAndStaysUp(command, 10000); !problem.empty())
            return problem;
        wineserver.reset();
        std::unique_ptr<ViewerUnderTest> viewer = start(false, {});
        if (!viewer->failure().empty())
            return "it started once, but not again: " + viewer->failure();
        marker = checkTheMarkerKeys(*viewer);
        return marker->notFlushed ? notFlushed : "";
    }

private:
    std::string program_;
    std::string winePrefix_;
};

#ifdef PELK_KIT_PAGES
// A page by its URL in one browser engine, headed on an Xvfb of its own
// (under openbox where a behaviour needs a window manager), fed real X input.
class PageInABrowser : public Target {
public:
    PageInABrowser(std::string url, Platform engine)
        : url_(std::move(url)), engine_(engine), name_(platformName(engine))
    {
    }

    std::string where() const override { return "in " + name_ + ", headed on an Xvfb of its own"; }
    std::string name() const override { return name_; }
    std::string heading() const override { return "In " + name_ + ":"; }
    std::string prefix() const override { return name_ + "/"; }

    std::unique_ptr<ViewerUnderTest> start(bool windowManager,
                                           const std::vector<std::string>&) const override
    {
        return std::make_unique<BrowserSession>(
            engine_, PageOptions().withUrl(url_).withWindowManager(windowManager));
    }

    Geometry home(ViewerUnderTest& viewer) const override { return viewer.geometry(); }

    std::string preflight() const override
    {
        // Loaded, its canvas and console found, before anything waits on them.
        BrowserSession page(engine_, PageOptions().withUrl(url_).undrawn());
        if (!page.failure().empty())
            return page.failure();
        marker.emplace();
        const std::string problem = checkThePage(page, *marker);
        return page.failure().empty() ? problem : page.failure();
    }

    std::string notHeld(const std::string& behaviour) const override
    {
        // What a page has not: its own window, for a window manager and
        // X11 to show.
        const struct {
            const char* behaviour;
            const char* why;
        } noWindow[] = {
            {"Window.ClosedByTheWindowManager",
             "a page has no window of its own for a window manager to close"},
            {"Window.OpensAtItsPlace", "a page has no place on the screen of its own"},
            {"Window.SingleBufferedRgbaWithDepth",
             "a page draws through WebGL into buffers of the browser's, with no GLX visual of "
             "its own"},
        };
        for (const auto& n : noWindow)
            if (behaviour == n.behaviour)
                return std::string("not held for a page: ") + n.why;
        const std::string why = whyTheBrowserKeepsF11(engine_);
        if (behaviour == "Window.F11FullScreenAndBack" && !why.empty())
            return "not held in " + name_ + ": " + why;
        return {};
    }

private:
    std::string url_;
    Platform engine_;
    std::string name_;
};
#endif

// One behaviour: its GoogleTest name (for --gtest_filter; a page's suite
// begins with its engine's name, "Firefox/Echo"), a line on what it is,
// and its check, which starts a viewer of its own.
struct Behaviour {
    std::string suite;
    std::string name;
    const char* what;
    bool toolkits;          // the toolkit's own, counted apart
    bool waitsOnTheMarker;  // each of its steps is settled by the marker keys
    std::string notHeld;    // why the target cannot be held to it; empty if it can
    std::function<void()> check;
};

using Check = std::function<void(ViewerUnderTest&, const Target&)>;

// The marker's own line: what the first look saw.
void checkTheMarker(const Target& target)
{
    if (!target.marker) {
        ADD_FAILURE() << "the first look did not reach the marker keys";
        return;
    }
    if (target.marker->notFlushed)
        ADD_FAILURE() << notFlushed;
    for (const std::string& mistake : target.marker->mistakes)
        ADD_FAILURE() << mistake;
}

void expectOpensAtItsPlace(ViewerUnderTest& viewer, const Target& target)
{
    const Geometry home = target.home(viewer), seen = viewer.geometry();
    std::string args;
    for (const std::string& a : misleadingArguments)
        args += " " + a;
    if (!(seen == home))
        ADD_FAILURE() << "started with" << args << ": expected " << show(home) << ", seen "
                      << show(seen);
}

void expectSingleBufferedRgbaWithDepth(ViewerUnderTest& viewer, const Target&)
{
    ViewerSession* session = onX11(viewer);
    if (!session)
        return;
    const GlxVisual v = glxVisualOf(session->display(), session->window());
    if (!v.problem.empty() || v.doubleBuffer != 0 || v.rgba != 1 || v.depthBits <= 0)
        ADD_FAILURE() << "the window's GLX visual: expected single-buffered, RGBA, with depth "
                         "bits, seen "
                      << show(v);
}

void expectClosedByTheWindowManager(ViewerUnderTest& viewer, const Target&)
{
    ViewerSession* session = onX11(viewer);
    if (!session)
        return;
    session->closeThroughWindowManager();
    if (auto ended = endsWithStatusZero(viewer); !ended)
        ADD_FAILURE() << "after closing: " << ended.message();
}

// Every behaviour the kit holds a target to, in their order, each on a
// viewer of its own (under openbox where it needs a window manager).
std::vector<Behaviour> behavioursOf(const Target& target)
{
    auto echo = [](std::vector<Case> (*table)(), bool toolkits) -> Check {
        return [table, toolkits](ViewerUnderTest& v, const Target&) {
            runCases(v, casesWhere(table(), toolkits));
        };
    };
    auto plain = [](void (*check)(ViewerUnderTest&)) -> Check {
        return [check](ViewerUnderTest& v, const Target&) { check(v); };
    };
    const bool wm = true, marker = true, toolkits = true;
    const struct {
        const char* suite;
        const char* name;
        const char* what;
        bool windowManager, waitsOnTheMarker, toolkits;
        Check check;
        std::vector<std::string> args = {};
    } table[] = {
        {"Echo", "MarkerKeys", "the echo of x and z, the keys every echo check waits on", !wm,
         !marker, !toolkits, nullptr},
        {"Echo", "CharacterKeys", "the echo of character keys, alone and with Shift", !wm, marker,
         !toolkits, echo(characterKeyCases, false)},
        {"Echo", "PointerPosition",
         "the pointer's position in a key's echo, inside and outside the window", !wm, marker,
         !toolkits, echo(positionCases, false)},
        {"Echo", "ActionLetters", "the colour and shading letters, which act on release", !wm,
         marker, !toolkits, echo(actionLetterCases, false)},
        {"Echo", "SpecialKeys",
         "the echo of F1 to F12, the arrows, Page Up and Down, Home, End, Insert", !wm, marker,
         !toolkits, echo(specialKeyCases, false)},
        {"Echo", "Mouse",
         "the right button, left drags and free moves; middle button and wheel silent", !wm, marker,
         !toolkits, echo(mouseCases, false)},
        {"Picture", "ModelOnEachBackground",
         "white to the corners, the model in its colours, each colour letter's background", !wm,
         !marker, !toolkits, plain(expectModelOnEachBackground)},
        {"Picture", "ModelTurns", "the model turns, about the vertical axis", !wm, !marker,
         !toolkits, [](ViewerUnderTest& v, const Target&) { expectTheModelTurns(v); }},
        {"Picture", "TwoCopiesSideBySide", "two copies of the model, side by side", !wm, !marker,
         !toolkits, [](ViewerUnderTest& v, const Target&) { expectTwoCopiesSideBySide(v); }},
        {"Keys", "HeldKeysRepeatUntilF1", "held keys repeat until F1 switches repeats off", !wm,
         marker, !toolkits,
         [](ViewerUnderTest& v, const Target&) {
             expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(v, 120, 45);
         }},
        {"Keys", "EscapeEndsItSilently",
         "Escape, with Shift held, writes nothing and ends it with status 0", !wm, marker,
         !toolkits, plain(expectEscapeEndsItSilently)},
        {"Window", "OpensAtItsPlace",
         "the drawing area opens 600 x 560 at (500, 200), whatever its command line", !wm, !marker,
         !toolkits, expectOpensAtItsPlace, misleadingArguments},
        {"Window", "SingleBufferedRgbaWithDepth",
         "the window is single-buffered, RGBA, with a depth buffer (its GLX visual)", !wm, !marker,
         !toolkits, expectSingleBufferedRgbaWithDepth},
        {"Window", "F11FullScreenAndBack",
         "F11 covers the screen, and F11 again brings the window back (openbox)", wm, marker,
         !toolkits,
         [](ViewerUnderTest& v, const Target& t) {
             expectF11CoversTheScreenAndComesBack(v, t.home(v));
         }},
        {"Window", "ClosedByTheWindowManager",
         "closing the window through the window manager ends it with status 0 (openbox)", wm,
         !marker, !toolkits, expectClosedByTheWindowManager},
        {"Toolkit", "ModifiedKeys",
         "the bytes of Ctrl and Alt with character keys, and of Ctrl with Enter", !wm, marker,
         toolkits,
         [](ViewerUnderTest& v, const Target&) {
             runCases(v, casesWhere(characterKeyCases(), true));
             runCases(v, casesWhere(actionLetterCases(), true));
         }},
        // A letter beyond ASCII as the toolkit's byte or in UTF-8: the
        // kit does not know the target's console.
        {"Toolkit", "KeyboardLayouts",
         "the keys of the de, fr, us intl, ru and cz layouts: letters beyond ASCII, dead keys, "
         "Caps Lock, the keypad",
         !wm, marker, toolkits,
         [](ViewerUnderTest& v, const Target&) { runLayouts(v, KeyBytes::Either); }},
    };
    std::vector<Behaviour> behaviours;
    for (const auto& b : table) {
        Behaviour behaviour{target.prefix() + b.suite,
                            b.name,
                            b.what,
                            b.toolkits,
                            b.waitsOnTheMarker,
                            target.notHeld(std::string(b.suite) + "." + b.name),
                            {}};
        if (!b.check)
            behaviour.check = [&target] { checkTheMarker(target); };
        else
            behaviour.check = [&target, b] {
                whenStarted(target.start(b.windowManager, b.args),
                            [&](ViewerUnderTest& v) { b.check(v, target); });
            };
        behaviours.push_back(std::move(behaviour));
    }
    return behaviours;
}

class Run : public ::testing::Test {
public:
    Run(const Behaviour& behaviour, const Target& target) : b_(behaviour), target_(target) {}
    void TestBody() override
    {
        if (!b_.notHeld.empty())
            GTEST_SKIP() << b_.notHeld;
        if (b_.waitsOnTheMarker && target_.marker && !target_.marker->mistakes.empty())
            GTEST_SKIP() << "not held: it waits on the echo of the marker keys, which is wrong "
                            "(Echo.MarkerKeys)";
        b_.check();
    }

private:
    const Behaviour& b_;
    const Target& target_;
};

void registerTest(const Behaviour& b, const Target& target)
{
    // Hidden from clang's analyzer, which does not see that GoogleTest keeps
    // the factory it is given and calls it a leak.
#ifndef __clang_analyzer__
    ::testing::RegisterTest(b.suite.c_str(), b.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [&b, &target] { return new Run(b, target); });
#endif
}

// "scheme://", the scheme in letters: the target is a URL, a page's or not.
bool isUrl(const std::string& target)
{
    const std::size_t colon = target.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(target[i])))
            return false;
    return true;
}

bool isPageUrl(const std::string& url)
{
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string rest = url.substr(scheme.size() + 3);
    if (scheme == "file")
        return !rest.empty() && rest[0] == '/';
    return (scheme == "http" || scheme == "https") && !rest.empty() && rest[0] != '/';
}

bool isExe(const std::string& target)
{
    if (target.size() < 4)
        return false;
    std::string suffix = target.substr(target.size() - 4);
    for (char& c : suffix)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".exe";
}

// Wine's own choice: $WINEPREFIX, else ~/.wine.
std::string winePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.wine" : "";
}

// The file a target names, whole, and what it is: empty if it can be run,
// else why not.
struct Program {
    std::string path;  // absolute, every link followed
    long long bytes = 0;
    std::string problem;
};

Program programAt(const std::string& name, bool exe)
{
    Program p;
    // Only the file named, never one found on PATH: a bare name is the
    // file in this folder.
    char resolved[PATH_MAX];
    if (!realpath(name.c_str(), resolved)) {
        p.problem =
            name.find('/') == std::string::npos
                ? "no such file in this folder (a name without a slash is never looked up on PATH)"
                : "no such file";
        return p;
    }
    p.path = resolved;
    struct stat s {};
    if (stat(resolved, &s) != 0 || !S_ISREG(s.st_mode)) {
        p.problem = S_ISDIR(s.st_mode) ? "a directory, not a program" : "not a regular file";
        return p;
    }
    p.bytes = s.st_size;
    const std::string head = readFile(p.path).substr(0, 4);
    if (exe) {
        if (head.rfind("MZ", 0) != 0)
            p.problem = "not a Windows program (it does not begin with MZ)";
    } else if (access(resolved, X_OK) != 0) {
        p.problem = "not executable (chmod +x makes it so, if it is a program)";
    } else if (head != "\x7f"
                       "ELF" &&
               head.rfind("#!", 0) != 0) {
        p.problem = "not a program: neither an ELF executable nor a script beginning with #!";
    }
    return p;
}

std::string sha256Of(const std::string& path)
{
    Child sum = spawn({"sha256sum", "--", path}, {});
    const std::string line = readUntil(sum.out, "\n", 30000);
    waitFor(sum.pid, 1000);
    stop(sum.pid);
    for (int fd : {sum.out, sum.err})
        if (fd >= 0)
            close(fd);
    return line.substr(0, line.find(' '));
}

// What the kit runs: how, for its first line; what it says the target is,
// for the JSON; and the targets, each a block of lines. No targets, with
// the reason and the exit status, where the kit cannot run it.
struct Plan {
    std::string first;
    std::string json;
    std::vector<std::unique_ptr<Target>> targets;
    std::string problem;
    int status = badCommandLine;
};

// The target's kind, from its name: a page by its URL (in the engines
// named, else in each), a Windows build by its .exe, any other file a
// program to run on an X server.
Plan planFor(const std::string& target, const std::vector<Platform>& engineOptions)
{
    Plan plan;
    if (isUrl(target)) {
        if (!isPageUrl(target)) {
            plan.problem = "not a page's URL: http://HOST/..., https://HOST/... or file:///PATH";
            return plan;
        }
#ifdef PELK_KIT_PAGES
        const std::vector<Platform> engines =
            engineOptions.empty() ? browserEngines() : engineOptions;
        std::string names;
        for (std::size_t i = 0; i < engines.size(); ++i) {
            names += (i == 0                   ? ""
                      : i + 1 < engines.size() ? ", "
                                               : " and ") +
                     std::string(platformName(engines[i]));
            plan.targets.push_back(std::make_unique<PageInABrowser>(target, engines[i]));
        }
        plan.first =
            "Checking " + target + " " +
            (engines.size() == 1 ? plan.targets[0]->where()
                                 : "in " + names + " in turn, each headed on an Xvfb of its own");
        plan.json = R"("target": {"url": )" + jsonString(target) + "}";
        return plan;
#else
        plan.problem = "this kit was built without the browsers' session (its tree configured "
                       "without the web tests): scripts/conformance URL builds one with it";
        plan.status = notBuiltIn;
        return plan;
#endif
    }
    if (!engineOptions.empty()) {
        plan.problem = "--engine is for a page's URL";
        return plan;
    }
    const bool exe = isExe(target);
    const Program program = programAt(target, exe);
    if (!program.problem.empty()) {
        plan.problem = program.problem;
        return plan;
    }
    if (exe && winePrefix().empty()) {
        plan.problem = "no Wine prefix: set WINEPREFIX";
        return plan;
    }
    plan.targets.push_back(
        std::make_unique<BuildOnAnXServer>(program.path, exe ? winePrefix() : ""));
    const std::string sha256 = sha256Of(program.path);
    plan.first = "Checking " + program.path + " (" + std::to_string(program.bytes) +
                 " bytes, SHA-256 " + sha256 + ") " + plan.targets[0]->where();
    plan.json = R"("target": {"path": )" + jsonString(program.path) +
                ", \"bytes\": " + std::to_string(program.bytes) +
                ", \"sha256\": " + jsonString(sha256) + "}";
    return plan;
}

// The kit's own options, wherever they stand: --engine=NAME (again for
// another), --json FILE; the one other argument is the target.
struct CommandLine {
    std::vector<Platform> engines;
    std::string json;
    std::vector<std::string> names;
    std::string problem;
};

CommandLine parse(int argc, char** argv)
{
    CommandLine line;
    const std::string engine = "--engine=", json = "--json";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(engine, 0) == 0) {
            const std::string name = arg.substr(engine.size());
            if (const PlatformRow* row = platformByOption(name, true)) {
                if (std::find(line.engines.begin(), line.engines.end(), row->platform) ==
                    line.engines.end())
                    line.engines.push_back(row->platform);
            } else {
                line.problem = "unknown engine \"" + name + "\": " + platformOptions(true);
            }
        } else if (arg == json || arg.rfind(json + "=", 0) == 0) {
            if (arg == json && i + 1 >= argc)
                line.problem = "--json needs a file to write";
            else
                line.json = arg == json ? argv[++i] : arg.substr(json.size() + 1);
        } else if (arg.size() > 1 && arg[0] == '-') {
            line.problem = "unknown option " + arg;
        } else {
            line.names.push_back(arg);
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i)
        help = help || std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h";
    if (help) {
        std::cout << usage();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);  // takes GoogleTest's flags out of argv
    const CommandLine line = parse(argc, argv);
    if (!line.problem.empty()) {
        std::cerr << "pelk-conformance: " << line.problem << '\n';
        return badCommandLine;
    }
    if (line.names.size() != 1) {
        std::cerr << usage();
        return badCommandLine;
    }
    const std::string& name = line.names[0];
    const Plan plan = planFor(name, line.engines);
    if (plan.targets.empty()) {
        std::cerr << "pelk-conformance: " << name << ": " << plan.problem << '\n';
        return plan.status;
    }

    std::vector<std::vector<Behaviour>> lists;
    std::vector<ReportBlock> blocks;
    for (const auto& target : plan.targets) {
        lists.push_back(behavioursOf(*target));
        ReportBlock block{target->heading(), target->toolkit(), {}};
        for (const Behaviour& b : lists.back())
            block.lines.push_back({b.suite + "." + b.name, b.what, b.toolkits});
        blocks.push_back(std::move(block));
    }
    for (std::size_t i = 0; i < plan.targets.size(); ++i)
        for (const Behaviour& b : lists[i])
            registerTest(b, *plan.targets[i]);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    std::cout << plan.first << std::endl;
    std::vector<std::string> notes;
    for (const auto& target : plan.targets) {
        if (std::string problem = target->preflight(); !problem.empty()) {
            if (plan.targets.size() > 1)
                problem.insert(0, "in " + target->name() + ": ");
            reportPreflightFailure(plan.first, problem, line.json, plan.json);
            return 1;
        }
    }
    if (plan.targets[0]->heading().empty())
        notes.push_back("First look: it stays up, opens its window " + quoted(windowTitle) +
                        " and draws it, and writes its echo as it goes");
    else
        notes.emplace_back("First look: it loads, with its #canvas and #console, draws its canvas, "
                           "writes its echo as it goes and reports its end in data-exit-status");
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto* report = new Report(plan.first, notes, blocks, line.json, plan.json);
    listeners.Append(report);
    // GoogleTest's own status counts the toolkit's behaviour too.
    const int all = RUN_ALL_TESTS();
    return all == 0 ? 0 : report->status();
}
