// SPDX-License-Identifier: MIT
// The conformance kit: the behaviours every build of the viewer is held to,
// run against the build its command line names, one line for each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "support/viewer_session.h"
#include "support/wine.h"

// Every session names its viewer (withViewer): the kit has no build of its
// own to fall back on, and PELK_VIEWER means nothing to it.
const char* const pelkViewerDefault = "";

namespace {

// Beside GoogleTest's 0 (all passed) and 1 (one or more failed).
constexpr int badCommandLine = 2;
constexpr int notSupportedYet = 3;

const char* const usage = "usage: pelk-conformance [GoogleTest flags] TARGET\n"
                          "  TARGET: a Linux program, a Windows .exe (under Wine, in $WINEPREFIX)\n"
                          "  or a page's URL; scripts/conformance --help says more\n";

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

// One behaviour: its GoogleTest name (for --gtest_filter), a line on what it
// is, and its check, which starts a viewer of its own.
struct Behaviour {
    const char* suite;
    const char* name;
    const char* what;
    std::function<void()> check;
};

// A kind of build: how to start it, and the behaviours only it has.
class Target {
public:
    Target() = default;
    virtual ~Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    virtual std::string where() const = 0;  // how it is run, for the first line
    virtual std::unique_ptr<ViewerUnderTest> start(bool windowManager) const = 0;
    virtual std::vector<Behaviour> ownBehaviours() const { return {}; }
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

    std::unique_ptr<ViewerUnderTest> start(bool windowManager) const override
    {
        return session(windowManager);
    }

    std::vector<Behaviour> ownBehaviours() const override
    {
        return {{"Window", "ClosedByTheWindowManager",
                 "closing the window through the window manager ends it with status 0 (openbox)",
                 [this] {
                     whenStarted(session(true), [](ViewerSession& viewer) {
                         viewer.closeThroughWindowManager();
                         if (auto ended = endsWithStatusZero(viewer); !ended)
                             ADD_FAILURE() << "after closing: " << ended.message();
                     });
                 }}};
    }

private:
    std::unique_ptr<OnAnXServer> session(bool windowManager) const
    {
        SessionOptions options;
        if (!winePrefix_.empty())
            options.underWine(winePrefix_);
        return std::make_unique<OnAnXServer>(
            winePrefix_, options.withViewer(program_).withWindowManager(windowManager));
    }

    std::string program_;
    std::string winePrefix_;
};

// The behaviours of every kind of build, each on a viewer of its own (under
// openbox where it needs a window manager), then the target's own.
std::vector<Behaviour> behavioursOf(const Target& target)
{
    using Check = void (*)(ViewerUnderTest&);
    const struct {
        const char* suite;
        const char* name;
        const char* what;
        bool windowManager;
        Check check;
    } shared[] = {
        {"Echo", "CharacterKeys", "the echo of character keys, alone and with Shift, Ctrl and Alt",
         false, [](ViewerUnderTest& v) { runCases(v, characterKeyCases()); }},
        {"Echo", "PointerPosition",
         "the pointer's position in a key's echo, inside and outside the window", false,
         [](ViewerUnderTest& v) { runCases(v, positionCases()); }},
        {"Echo", "ActionLetters", "the colour and shading letters, which act on release", false,
         [](ViewerUnderTest& v) { runCases(v, actionLetterCases()); }},
        {"Echo", "SpecialKeys",
         "the echo of F1 to F12, the arrows, Page Up and Down, Home, End, Insert", false,
         [](ViewerUnderTest& v) { runCases(v, specialKeyCases()); }},
        {"Echo", "Mouse",
         "the right button, left drags and free moves; middle button and wheel silent", false,
         [](ViewerUnderTest& v) { runCases(v, mouseCases()); }},
        {"Picture", "ModelOnEachBackground",
         "white to the corners, the model in its colours, each colour letter's background", false,
         expectModelOnEachBackground},
        {"Keys", "HeldKeysRepeatUntilF1", "held keys repeat until F1 switches repeats off", false,
         [](ViewerUnderTest& v) { expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(v, 120, 45); }},
        {"Window", "F11FullScreenAndBack",
         "F11 covers the screen, and F11 again brings the window back (openbox)", true,
         [](ViewerUnderTest& v) { expectF11CoversTheScreenAndComesBack(v, v.geometry()); }},
        {"Keys", "EscapeEndsItSilently",
         "Escape, with Shift held, writes nothing and ends it with status 0", false,
         expectEscapeEndsItSilently},
    };
    std::vector<Behaviour> behaviours;
    for (const auto& b : shared)
        behaviours.push_back(
            {b.suite, b.name, b.what,
             [&target, wm = b.windowManager, c = b.check] { whenStarted(target.start(wm), c); }});
    for (Behaviour& own : target.ownBehaviours())
        behaviours.push_back(std::move(own));
    return behaviours;
}

class Run : public ::testing::Test {
public:
    explicit Run(std::function<void()> check) : check_(std::move(check)) {}
    void TestBody() override { check_(); }

private:
    std::function<void()> check_;
};

void registerTest(const Behaviour& b)
{
    // Hidden from clang's analyzer, which does not see that GoogleTest keeps
    // the factory it is given and calls it a leak.
#ifndef __clang_analyzer__
    ::testing::RegisterTest(b.suite, b.name, nullptr, nullptr, __FILE__, __LINE__,
                            [check = b.check] { return new Run(check); });
#endif
}

// Instead of GoogleTest's output: for each behaviour one line, PASS or FAIL,
// its name and what it is, and for a failure what was expected and seen
// (further failures of the same behaviour on lines of their own below); at
// the end "N passed, N failed".
class OneLineEach : public ::testing::EmptyTestEventListener {
public:
    OneLineEach(std::string target, std::string where, const std::vector<Behaviour>& behaviours)
        : target_(std::move(target)), where_(std::move(where))
    {
        for (const Behaviour& b : behaviours) {
            const std::string name = std::string(b.suite) + "." + b.name;
            what_[name] = b.what;
            width_ = std::max(width_, name.size());
        }
    }

    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        std::cout << "Checking " << target_ << " " << where_ << std::endl;
    }

    void OnTestStart(const ::testing::TestInfo&) override { failures_.clear(); }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        // ADD_FAILURE's message begins "Failed" on a line of its own.
        std::istringstream lines(result.message());
        for (std::string line; std::getline(lines, line);)
            if (line != "Failed")
                failures_.push_back(line);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        const bool failed = info.result()->Failed();
        ++(failed ? failed_ : passed_);
        std::cout << (failed ? "FAIL  " : "PASS  ") << name
                  << std::string(width_ - name.size() + 2, ' ') << what_[name];
        const std::string indent(6 + width_ + 2, ' ');
        for (std::size_t i = 0; i < failures_.size(); ++i)
            std::cout << (i == 0 ? ": " : "\n" + indent) << failures_[i];
        std::cout << std::endl;
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        std::cout << passed_ << " passed, " << failed_ << " failed" << std::endl;
    }

private:
    std::string target_;
    std::string where_;
    std::map<std::string, std::string> what_;
    std::size_t width_ = 0;
    std::vector<std::string> failures_;
    int passed_ = 0;
    int failed_ = 0;
};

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

// The target's kind, from its name: a page by its URL, a Windows build by
// its .exe, any other file a program to run on an X server. Null, with the
// reason and the exit status, where the kit cannot run it.
std::unique_ptr<Target> targetFor(const std::string& target, std::string& problem, int& status)
{
    status = badCommandLine;
    if (isUrl(target)) {
        // A page is one more kind of target, whose start() opens a browser's
        // session on the URL; until the kit has one, it says so.
        problem = "pages are not supported yet: the kit runs builds on an X server (a Linux "
                  "program, or a Windows .exe under Wine)";
        status = notSupportedYet;
        return nullptr;
    }
    if (isExe(target)) {
        if (access(target.c_str(), R_OK) != 0)
            problem = "no such file";
        else if (winePrefix().empty())
            problem = "no Wine prefix: set WINEPREFIX";
        else
            return std::make_unique<BuildOnAnXServer>(target, winePrefix());
        return nullptr;
    }
    if (access(target.c_str(), X_OK) != 0) {
        problem = access(target.c_str(), F_OK) == 0 ? "not executable" : "no such file";
        return nullptr;
    }
    return std::make_unique<BuildOnAnXServer>(target, "");
}

}  // namespace

int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i)
        help = help || std::string(argv[i]) == "--help" || std::string(argv[i]) == "--gtest_help";
    ::testing::InitGoogleTest(&argc, argv);  // takes GoogleTest's flags out of argv
    if (help) {
        std::cout << '\n' << usage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << usage;
        return badCommandLine;
    }
    const std::string name = argv[1];
    std::string problem;
    int status = 0;
    const std::unique_ptr<Target> target = targetFor(name, problem, status);
    if (!target) {
        std::cerr << "pelk-conformance: " << name << ": " << problem << '\n';
        return status;
    }

    const std::vector<Behaviour> behaviours = behavioursOf(*target);
    for (const Behaviour& b : behaviours)
        registerTest(b);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new OneLineEach(name, target->where(), behaviours));
    return RUN_ALL_TESTS();
}
