// SPDX-License-Identifier: MIT
// The conformance kit: the behaviours every build of the viewer is held to,
// run against the build or the page its command line names, one line for
// each.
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
#ifdef PELK_KIT_PAGES
#include "browser/browser_session.h"
#endif

// Every session names its viewer (withViewer): the kit has no build of its
// own to fall back on, and PELK_VIEWER means nothing to it.
const char* const pelkViewerDefault = "";

namespace {

// Beside GoogleTest's 0 (all passed) and 1 (one or more failed).
constexpr int badCommandLine = 2;
[[maybe_unused]] constexpr int notBuiltIn = 3;  // a kit built without pages answers with it

std::string usage()
{
    return "usage: pelk-conformance [GoogleTest flags] [--engine=NAME] TARGET\n"
           "  TARGET: a Linux program, a Windows .exe (under Wine, in $WINEPREFIX)\n"
           "  or a page's URL, in each browser engine or the one --engine names (" +
           platformOptions(true) +
           ");\n"
           "  scripts/conformance --help says more\n";
}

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

// One behaviour: its GoogleTest name (for --gtest_filter; a page's suite
// begins with its engine's name, "Firefox/Echo"), a line on what it is, and
// its check, which starts a viewer of its own.
struct Behaviour {
    std::string suite;
    std::string name;
    const char* what;
    std::function<void()> check;
};

// A kind of build, or a page in one engine: how to start it, the behaviours
// only it has, and those it cannot be held to.
class Target {
public:
    Target() = default;
    virtual ~Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    virtual std::string where() const = 0;  // how it is run, for the first line
    // Where the kit runs several, each one's block of lines: its heading, and
    // what its behaviours' suites begin with.
    virtual std::string heading() const { return {}; }
    virtual std::string prefix() const { return {}; }
    virtual std::unique_ptr<ViewerUnderTest> start(bool windowManager) const = 0;
    virtual std::vector<Behaviour> ownBehaviours() const { return {}; }
    // Why a shared behaviour ("Suite.Name") cannot be held here, as the line
    // that says so; empty where it can.
    virtual std::string notHeld(const std::string& /*behaviour*/) const { return {}; }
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

// Only a build with a window of its own has it.
const struct {
    const char* suite = "Window";
    const char* name = "ClosedByTheWindowManager";
} closedByTheWindowManager;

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
        return {{closedByTheWindowManager.suite, closedByTheWindowManager.name,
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
    std::string heading() const override { return "In " + name_ + ":"; }
    std::string prefix() const override { return name_ + "/"; }

    std::unique_ptr<ViewerUnderTest> start(bool windowManager) const override
    {
        return std::make_unique<BrowserSession>(
            engine_, PageOptions().withUrl(url_).withWindowManager(windowManager));
    }

    std::string notHeld(const std::string& behaviour) const override
    {
        const std::string why = whyTheBrowserKeepsF11(engine_);
        if (behaviour == "Window.F11FullScreenAndBack" && !why.empty())
            return "not held in " + name_ + ": " + behaviour + ": " + why;
        return {};
    }

private:
    std::string url_;
    Platform engine_;
    std::string name_;
};
#endif

// The lines of one target: its heading (where there are several), the
// behaviours it cannot be held to and why, then one for each it is.
struct Block {
    std::string heading;
    std::vector<std::string> notHeld;
    std::vector<Behaviour> behaviours;
};

// The behaviours of every kind of build, each on a viewer of its own (under
// openbox where it needs a window manager), then the target's own.
Block blockOf(const Target& target)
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
    Block block{target.heading(), {}, {}};
    for (const auto& b : shared) {
        if (std::string line = target.notHeld(std::string(b.suite) + "." + b.name); !line.empty())
            block.notHeld.push_back(std::move(line));
        else
            block.behaviours.push_back(
                {b.suite, b.name, b.what, [&target, wm = b.windowManager, c = b.check] {
                     whenStarted(target.start(wm), c);
                 }});
    }
    for (Behaviour& own : target.ownBehaviours())
        block.behaviours.push_back(std::move(own));
    for (Behaviour& b : block.behaviours)
        b.suite = target.prefix() + b.suite;
    return block;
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
    ::testing::RegisterTest(b.suite.c_str(), b.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [check = b.check] { return new Run(check); });
#endif
}

// Instead of GoogleTest's output: the target and how it is run, and what it
// cannot be held to; then for each behaviour one line, PASS or FAIL, its
// name and what it is, and for a failure what was expected and seen
// (further failures of the same behaviour on lines of their own below),
// under its block's heading where there are blocks; at the end "N passed,
// N failed".
class OneLineEach : public ::testing::EmptyTestEventListener {
public:
    OneLineEach(std::string first, std::vector<std::string> notHeld,
                const std::vector<Block>& blocks)
        : first_(std::move(first)), notHeld_(std::move(notHeld)), blocks_(blocks)
    {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (const Behaviour& b : blocks[i].behaviours) {
                const std::string name = b.suite + "." + b.name;
                behaviours_[name] = {i, b.what};
                width_ = std::max(width_, name.size());
            }
    }

    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        std::cout << first_ << std::endl;
        for (const std::string& line : notHeld_)
            std::cout << line << std::endl;
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        failures_.clear();
        const std::size_t block = behaviours_[nameOf(info)].first;
        if (block == block_)
            return;
        block_ = block;
        if (!blocks_[block].heading.empty())
            std::cout << blocks_[block].heading << std::endl;
        for (const std::string& line : blocks_[block].notHeld)
            std::cout << line << std::endl;
    }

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
        const std::string name = nameOf(info);
        const bool failed = info.result()->Failed();
        ++(failed ? failed_ : passed_);
        std::cout << (failed ? "FAIL  " : "PASS  ") << name
                  << std::string(width_ - name.size() + 2, ' ') << behaviours_[name].second;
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
    static std::string nameOf(const ::testing::TestInfo& info)
    {
        return std::string(info.test_suite_name()) + "." + info.name();
    }

    std::string first_;
    std::vector<std::string> notHeld_;
    const std::vector<Block>& blocks_;
    std::map<std::string, std::pair<std::size_t, std::string>> behaviours_;  // block, what
    std::size_t width_ = 0;
    std::size_t block_ = std::size_t(-1);  // the block of the last behaviour run
    std::vector<std::string> failures_;
    int passed_ = 0;
    int failed_ = 0;
};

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

// What the kit runs: how, for its first line; what it cannot be held to,
// for a page wherever it runs; and the targets, each a block of lines. No
// targets, with the reason and the exit status, where the kit cannot run it.
struct Plan {
    std::string where;
    std::vector<std::string> notHeld;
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
        plan.where = engines.size() == 1
                         ? plan.targets[0]->where()
                         : "in " + names + " in turn, each headed on an Xvfb of its own";
        plan.notHeld.push_back(std::string("not held for a page: ") +
                               closedByTheWindowManager.suite + "." +
                               closedByTheWindowManager.name +
                               ": a page has no window of its own for a window manager to close");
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
    if (exe && access(target.c_str(), R_OK) != 0)
        plan.problem = "no such file";
    else if (exe && winePrefix().empty())
        plan.problem = "no Wine prefix: set WINEPREFIX";
    else if (!exe && access(target.c_str(), X_OK) != 0)
        plan.problem = access(target.c_str(), F_OK) == 0 ? "not executable" : "no such file";
    else
        plan.targets.push_back(std::make_unique<BuildOnAnXServer>(target, exe ? winePrefix() : ""));
    if (!plan.targets.empty())
        plan.where = plan.targets[0]->where();
    return plan;
}

// --engine=NAME (again for another): adds the engine it names; false for
// any other argument.
bool engineOption(const std::string& arg, std::vector<Platform>& engines, std::string& problem)
{
    const std::string option = "--engine=";
    if (arg.rfind(option, 0) != 0)
        return false;
    const std::string name = arg.substr(option.size());
    if (const PlatformRow* row = platformByOption(name, true)) {
        if (std::find(engines.begin(), engines.end(), row->platform) == engines.end())
            engines.push_back(row->platform);
    } else {
        problem = "unknown engine \"" + name + "\": " + platformOptions(true);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i)
        help = help || std::string(argv[i]) == "--help" || std::string(argv[i]) == "--gtest_help";
    ::testing::InitGoogleTest(&argc, argv);  // takes GoogleTest's flags out of argv
    if (help) {
        std::cout << '\n' << usage();
        return 0;
    }
    std::vector<Platform> engineOptions;
    std::vector<std::string> names;
    std::string problem;
    for (int i = 1; i < argc; ++i)
        if (!engineOption(argv[i], engineOptions, problem))
            names.emplace_back(argv[i]);
    if (!problem.empty()) {
        std::cerr << "pelk-conformance: " << problem << '\n';
        return badCommandLine;
    }
    if (names.size() != 1) {
        std::cerr << usage();
        return badCommandLine;
    }
    const std::string& name = names[0];
    const Plan plan = planFor(name, engineOptions);
    if (plan.targets.empty()) {
        std::cerr << "pelk-conformance: " << name << ": " << plan.problem << '\n';
        return plan.status;
    }

    std::vector<Block> blocks;
    for (const auto& target : plan.targets)
        blocks.push_back(blockOf(*target));
    for (const Block& block : blocks)
        for (const Behaviour& b : block.behaviours)
            registerTest(b);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new OneLineEach("Checking " + name + " " + plan.where, plan.notHeld, blocks));
    return RUN_ALL_TESTS();
}
