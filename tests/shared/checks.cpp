// SPDX-License-Identifier: MIT
// The shared behaviour checks, on any viewer under test.
#include "shared/checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/oracle.h"
#include "support/png.h"
#include "support/timing.h"

namespace {

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

Rgb rgb(const oracle::Colour& c) { return ::rgb(c.r, c.g, c.b); }

// The colours of the model's tip, in which each copy shows one patch.
const Rgb tipColours[] = {rgb(oracle::tipCap), rgb(oracle::tipWall)};

// One patch of the tip's colours in a frame: its size and its centre.
struct Tip {
    int pixels;
    double x, y;
};

// The tips in a frame of the drawing area: patches of the tip's colours
// (4-connected), large ones first; specks of a few pixels are left out.
std::vector<Tip> tipsIn(const std::vector<Rgb>& frame, int width, int height)
{
    std::vector<char> tip(frame.size(), 0);
    for (std::size_t i = 0; i < frame.size(); ++i)
        for (const Rgb& c : tipColours)
            if (near(frame[i], c, 5))
                tip[i] = 1;
    std::vector<Tip> tips;
    std::vector<std::size_t> todo;
    for (std::size_t start = 0; start < frame.size(); ++start) {
        if (!tip[start])
            continue;
        Tip t{0, 0, 0};
        tip[start] = 0;
        todo.assign(1, start);
        while (!todo.empty()) {
            const std::size_t i = todo.back();
            todo.pop_back();
            const int x = int(i % std::size_t(width)), y = int(i / std::size_t(width));
            ++t.pixels;
            t.x += x;
            t.y += y;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const std::size_t n = std::size_t(ny) * std::size_t(width) + std::size_t(nx);
                if (tip[n]) {
                    tip[n] = 0;
                    todo.push_back(n);
                }
            }
        }
        if (t.pixels >= 12)
            tips.push_back({t.pixels, t.x / t.pixels, t.y / t.pixels});
    }
    std::sort(tips.begin(), tips.end(),
              [](const Tip& a, const Tip& b) { return a.pixels > b.pixels; });
    return tips;
}

// The drawing area, read again and again until `enough` says so (given the
// frame and its tips) or timeoutMs has passed.
template <typename Enough>
void readFrames(ViewerUnderTest& viewer, int timeoutMs, const Enough& enough)
{
    const Geometry g = viewer.geometry();
    for (auto end = timing::after(timeoutMs); timing::Clock::now() < end;) {
        const std::vector<Rgb> frame = viewer.pixels(0, 0, g.width, g.height);
        if (enough(frame, tipsIn(frame, g.width, g.height)))
            return;
    }
}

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

    // The model turns: its colours, wherever it is now (where only part of
    // the drawing area can be read, once it has turned into that part).
    const struct {
        const char* part;
        Rgb colour;
        int least;
    } parts[] = {{"fill", rgb(oracle::fill), 5000}, {"outline", rgb(oracle::outline), 200}};
    for (const auto& p : parts) {
        int n = 0;
        timing::waitUntil(
            [&] {
                n = viewer.count(p.colour);
                return n > p.least;
            },
            timeoutMs);
        if (n <= p.least)
            ADD_FAILURE() << "pixels in the model's " << p.part << " colour " << p.colour
                          << ": expected more than " << p.least << ", seen " << n
                          << keptPicture(viewer, p.part);
    }
}

void expectTheModelTurns(ViewerUnderTest& viewer, int timeoutMs)
{
    // Turned about the vertical axis, the pair is as wide as both copies
    // side by side, or as one where they line up; its height changes only
    // as perspective makes its near parts larger (measured: by 16 %). A
    // turn about any other axis changes its height as much as its width.
    const Geometry g = viewer.geometry();
    const Rgb white = rgb(1, 1, 1);
    std::vector<Rgb> first;
    int changed = 0, frames = 0;
    int narrowest = g.width, widest = 0, lowest = g.height, highest = 0;
    const int stillMs = std::min(timeoutMs, 5000);
    const auto stillFor = timing::after(stillMs);
    readFrames(viewer, timeoutMs, [&](const std::vector<Rgb>& frame, const std::vector<Tip>&) {
        if (first.empty())
            first = frame;
        int differ = 0, left = g.width, right = -1, top = -1, bottom = -1;
        for (std::size_t i = 0; i < frame.size() && i < first.size(); ++i) {
            differ += !near(frame[i], first[i], 8);
            if (near(frame[i], white, 12))
                continue;
            const int x = int(i % std::size_t(g.width)), y = int(i / std::size_t(g.width));
            left = std::min(left, x);
            right = std::max(right, x);
            top = top < 0 ? y : top;
            bottom = y;
        }
        changed = std::max(changed, differ);
        if (right >= 0) {
            ++frames;
            narrowest = std::min(narrowest, right - left + 1);
            widest = std::max(widest, right - left + 1);
            lowest = std::min(lowest, bottom - top + 1);
            highest = std::max(highest, bottom - top + 1);
        }
        // A model that turns at all changes the picture well within this.
        if (changed <= 500 && timing::Clock::now() > stillFor)
            return true;
        // Decided either way: its width has changed enough, or its height
        // too much (more frames only widen both ranges).
        return changed > 500 &&
               ((frames >= 40 && widest * 2 >= narrowest * 3) || highest * 5 > lowest * 7);
    });
    auto between = [](int least, int most) {
        return std::to_string(least) + " and " + std::to_string(most) + " pixels";
    };
    if (changed <= 500)
        ADD_FAILURE() << "frames for " << stillMs / 1000
                      << " s: expected the picture to change as the model turns, seen at most "
                      << changed << " pixels differ from the first frame";
    else if (highest * 5 > lowest * 7)
        ADD_FAILURE() << "the model's height, frame to frame: expected it to stay within 40 %, as "
                         "a turn about the vertical axis keeps it, seen it between "
                      << between(lowest, highest);
    else if (widest * 2 < narrowest * 3)
        ADD_FAILURE() << "the model's width in frames for " << timeoutMs / 1000
                      << " s: expected it to change by half or more, as a turn about the "
                         "vertical axis changes it, seen it between "
                      << between(narrowest, widest);
}

void expectTwoCopiesSideBySide(ViewerUnderTest& viewer, int timeoutMs)
{
    // Two tips as large as each other within a factor of 3, within a tip's
    // height of one row, further apart than a tip's width.
    std::size_t most = 0;
    bool found = false;
    readFrames(viewer, timeoutMs, [&](const std::vector<Rgb>&, const std::vector<Tip>& tips) {
        most = std::max(most, tips.size());
        if (tips.size() == 2 && tips[1].pixels * 3 >= tips[0].pixels) {
            const double size = std::sqrt(double(tips[0].pixels));
            found =
                std::abs(tips[0].y - tips[1].y) < size && std::abs(tips[0].x - tips[1].x) > size;
        }
        return found;
    });
    if (!found)
        ADD_FAILURE() << "two copies of the model in frames for " << timeoutMs / 1000
                      << " s: expected two tips side by side (in " << tipColours[0] << " and "
                      << tipColours[1] << "), seen "
                      << (most < 2 ? "at most " + std::to_string(most) + " at once"
                                   : "up to " + std::to_string(most) +
                                         " at once, but never two of about one size side by side");
}

void expectModelOnEachBackground(ViewerUnderTest& viewer)
{
    expectWhiteWithTheModel(viewer);
    viewer.focus();
    viewer.pointer(590, 550);
    // The white letter last, so that the viewer is left as it opened for
    // the checks that follow in the same session.
    std::vector<oracle::ColourLetter> letters = oracle::colourLetters();
    std::stable_partition(letters.begin(), letters.end(), [](const oracle::ColourLetter& l) {
        return !near(rgb(l.colour), rgb(oracle::startBackground), 0);
    });
    for (const oracle::ColourLetter& l : letters) {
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
        ADD_FAILURE() << "the echo of F11: " << expectedSeen(f11, seen);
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
                      << (browserKeepsIt ? " (in full screen the browser keeps F11)" : "") << ": "
                      << expectedSeen(again, seen);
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
        ADD_FAILURE() << "F1: " << expectedSeen(disabled, seen);
    expectEchoes("after F1", "a", letter, true);
    expectEchoes("after F1", "Left", left, true);

    // Held F1 with repeats off: it switches them on, its first repeat
    // switches them off again, and the later repeats are dropped.
    const std::string twice = std::string(oracle::repeatsEnabled) + oracle::repeatsDisabled;
    if (const std::string seen = holdFor700Ms("F1"); seen != twice)
        ADD_FAILURE() << "F1 held with repeats off: " << expectedSeen(twice, seen);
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
