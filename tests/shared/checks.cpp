// SPDX-License-Identifier: MIT
// The shared behaviour checks, on any viewer under test.
#include "shared/checks.h"

#include <string>
#include <utility>

#include "support/oracle.h"
#include "support/png.h"
#include "support/timing.h"

namespace {

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

Rgb rgb(const oracle::Colour& c) { return ::rgb(c.r, c.g, c.b); }

}  // namespace

std::string keptPicture(ViewerUnderTest& viewer, const std::string& what)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        (test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "") + what;
    const std::string path = failedPicturePath(name);
    const Geometry g = viewer.geometry();
    if (!writePng(path, g.width, g.height, viewer.pixels(0, 0, g.width, g.height)))
        return "; its picture could not be kept (" + path + ")";
    return "; its picture: " + path;
}

::testing::AssertionResult endsWithStatusZero(ViewerUnderTest& viewer, int timeoutMs)
{
    const Ending ending = viewer.waitForEnd(timeoutMs);
    if (ending.kind == Ending::Exited && ending.code == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected status 0, seen " << show(ending)
           << (ending.kind == Ending::Running ? " after " + std::to_string(timeoutMs) + " ms" : "");
}

void expectWhiteWithTheModel(ViewerUnderTest& viewer, int timeoutMs)
{
    const Rgb white = rgb(oracle::startBackground);
    const Geometry g = viewer.geometry();
    for (auto [x, y] :
         {std::pair{2, 2}, {g.width - 3, 2}, {2, g.height - 3}, {g.width - 3, g.height - 3}})
        if (!viewer.waitForPixel(x, y, white, timeoutMs))
            ADD_FAILURE() << "the background at " << at(x, y) << ": expected " << white << ", seen "
                          << viewer.pixel(x, y) << keptPicture(viewer, "background");

    // The model turns: its colours, wherever it is now.
    const struct {
        const char* part;
        Rgb colour;
        int least;
    } parts[] = {{"fill", rgb(oracle::fill), 5000}, {"outline", rgb(oracle::outline), 200}};
    for (const auto& p : parts)
        if (const int n = viewer.count(p.colour); n <= p.least)
            ADD_FAILURE() << "pixels in the model's " << p.part << " colour " << p.colour
                          << ": expected more than " << p.least << ", seen " << n
                          << keptPicture(viewer, p.part);
}

void expectModelOnEachBackground(ViewerUnderTest& viewer)
{
    expectWhiteWithTheModel(viewer);
    viewer.focus();
    viewer.pointer(590, 550);
    for (const oracle::ColourLetter& l : oracle::colourLetters()) {
        const std::string letter(1, l.letter);
        const Rgb background = rgb(l.colour);
        viewer.tap(letter.c_str());
        if (!viewer.waitForPixel(2, 2, background))
            ADD_FAILURE() << "the background after " << letter << ": expected " << background
                          << ", seen " << viewer.pixel(2, 2)
                          << keptPicture(viewer, "after-" + letter);
    }
}

// Lost echoes must not stop the viewer: it keeps handling keys (the
// background still changes) and Escape still ends it normally.
void expectRunsOnWithoutItsConsole(ViewerUnderTest& viewer, int moves)
{
    viewer.focus();
    viewer.pointer(30, 30);
    for (const char* key : {"a", "F2", "Return", "a", "b"})
        viewer.tap(key);
    for (int i = 0; i < moves; ++i)
        viewer.pointer(31 + i, 30);
    const oracle::ColourLetter& last = oracle::colourLetter('h');
    const std::string letter(1, last.letter);
    viewer.tap(letter.c_str());
    const Rgb background = rgb(last.colour);
    if (!viewer.waitForPixel(2, 2, background))
        ADD_FAILURE() << "the background after " << letter << ": expected " << background
                      << ", seen " << viewer.pixel(2, 2) << keptPicture(viewer, "after-" + letter);
    if (const Ending early = viewer.waitForEnd(0); early.kind != Ending::Running)
        ADD_FAILURE() << "before Escape: expected still running, seen " << show(early);
    viewer.tap("Escape");
    if (auto ended = endsWithStatusZero(viewer); !ended)
        ADD_FAILURE() << "after Escape: " << ended.message();
}

void expectF11CoversTheScreenAndComesBack(ViewerUnderTest& viewer, const Geometry& opened)
{
    if (opened.width != oracle::windowWidth || opened.height != oracle::windowHeight)
        ADD_FAILURE() << "the drawing area as it opened: expected " << oracle::windowWidth << "x"
                      << oracle::windowHeight << ", seen " << show(opened);
    viewer.focus();
    viewer.pointer(50, 50);
    viewer.settle();

    const std::string f11 = oracle::fullScreenKey.line;
    viewer.tap(oracle::fullScreenKey.keysym);
    if (const std::string seen = viewer.settle(); seen != f11)
        ADD_FAILURE() << "the echo of F11: expected " << quoted(f11) << ", seen " << quoted(seen);
    const Geometry screen = viewer.screen();
    if (!viewer.waitForGeometry(screen))
        ADD_FAILURE() << "full screen: expected " << show(screen) << ", seen "
                      << show(viewer.geometry());
    // The whole screen is drawn: the clear colour reaches the far corner.
    const Rgb white = rgb(oracle::startBackground);
    const int farX = screen.width - 2, farY = screen.height - 2;
    if (!viewer.waitForPixel(farX, farY, white))
        ADD_FAILURE() << "full screen, the far corner " << at(farX, farY) << ": expected " << white
                      << ", seen " << viewer.pixel(farX, farY)
                      << keptPicture(viewer, "full-screen");

    viewer.focus();
    viewer.tap(oracle::fullScreenKey.keysym);
    // While a page is full screen, Chromium and Firefox keep F11 for
    // themselves: they leave full screen, the page's canvas follows, and
    // the viewer sees no key.
    const bool browserKeepsIt =
        viewer.platform() == Platform::Chromium || viewer.platform() == Platform::Firefox;
    const std::string again = browserKeepsIt ? "" : f11;
    if (const std::string seen = viewer.settle(); seen != again)
        ADD_FAILURE() << "the echo of F11 again"
                      << (browserKeepsIt ? " (in full screen the browser keeps F11)" : "")
                      << ": expected " << quoted(again) << ", seen " << quoted(seen);
    if (!viewer.waitForGeometry(opened))
        ADD_FAILURE() << "back from full screen: expected " << show(opened) << ", seen "
                      << show(viewer.geometry());
}

void expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(ViewerUnderTest& viewer, int x, int y)
{
    viewer.setAutoRepeat(150, 30);
    viewer.focus();
    viewer.pointer(x, y);
    viewer.settle();

    // The toolkit drops a repeat only while the key is still down when it
    // handles it, so a viewer lagging behind a busy machine would see the
    // last repeats after the release. The marker key, tapped while the key
    // is held, ends the server's repeating and waits until the viewer has
    // caught up; only then is the key let go.
    auto holdFor700Ms = [&viewer](const char* key) {
        viewer.press(key);
        timing::pause(700);
        std::string out = viewer.settle();
        viewer.release(key);
        return out + viewer.settle();
    };
    // The held key echoes its line `once`, or else 3 times or more.
    auto expectEchoes = [&](const char* when, const char* key, const std::string& line, bool once) {
        const std::string out = holdFor700Ms(key);
        int n = 0;
        for (std::size_t i = out.find(line); i != std::string::npos; i = out.find(line, i + 1))
            ++n;
        if (once ? n != 1 : n < 3)
            ADD_FAILURE() << key << " held for 700 ms " << when << ": expected "
                          << (once ? "1" : "3 or more") << " of " << quoted(line) << ", seen " << n
                          << " in " << quoted(out);
    };
    const std::string letter = oracle::keyLine('a', x, y);
    const std::string left = oracle::lineOf("Left");
    expectEchoes("with repeats on", "a", letter, false);
    expectEchoes("with repeats on", "Left", left, false);

    viewer.tap("F1");
    const std::string disabled = oracle::repeatsDisabled;
    if (const std::string seen = viewer.settle(); seen != disabled)
        ADD_FAILURE() << "F1: expected " << quoted(disabled) << ", seen " << quoted(seen);
    expectEchoes("after F1", "a", letter, true);
    expectEchoes("after F1", "Left", left, true);

    // Held F1 with repeats off: it switches them on, its first repeat
    // switches them off again, and the later repeats are dropped.
    const std::string twice = std::string(oracle::repeatsEnabled) + oracle::repeatsDisabled;
    if (const std::string seen = holdFor700Ms("F1"); seen != twice)
        ADD_FAILURE() << "F1 held with repeats off: expected " << quoted(twice) << ", seen "
                      << quoted(seen);
}

// Escape, even with Shift held, writes nothing and ends the viewer with
// status 0.
void expectEscapeEndsItSilently(ViewerUnderTest& viewer)
{
    viewer.focus();
    viewer.pointer(10, 10);
    viewer.settle();
    viewer.press("Shift_L");
    viewer.tap("Escape");
    viewer.release("Shift_L");
    if (const std::string seen = viewer.drain(); !seen.empty())
        ADD_FAILURE() << "the echo of Escape: expected nothing, seen " << quoted(seen);
    if (auto ended = endsWithStatusZero(viewer); !ended)
        ADD_FAILURE() << "after Escape: " << ended.message();
}
