// SPDX-License-Identifier: MIT
// The web page in Debian's Chromium, as a person uses it: its picture held
// to the Linux build's frame, its console echo to the cases the Linux and
// Windows builds share, and the keys, full screen and exit as the page
// carries them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "e2e/shared_cases.h"
#include "native_frame.h"
#include "web_session.h"

using namespace std::string_literals;

namespace {

int count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST(Page, OpensWithItsTitleAndCanvasTakingTheKeyboard)
{
    WebSession page;
    ASSERT_EQ(page.failure(), "");
    EXPECT_EQ(page.evaluate("document.title"), "01~ Pelk Viewer");
    EXPECT_EQ(page.evaluate("[canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]"
                            ".join()"),
              "600,560,600,560");
    EXPECT_EQ(page.evaluate("document.activeElement.id"), "canvas");
    // Typing straight away reaches the viewer.
    page.pointer(120, 45);
    page.settle();
    page.tap("a");
    EXPECT_EQ(page.settle(), "Pressed key : a at position : (120,45)\n");
    // The GL emulation's start-up notes go to the browser's own console,
    // not to the viewer's standard error; the viewer writes none.
    EXPECT_EQ(page.errorPanel(), "");
    EXPECT_EQ(page.pageErrors(), "");
}

TEST(Picture, WhiteAtStartTheModelInItsColoursBlackAfterH)
{
    WebSession page;
    ASSERT_EQ(page.failure(), "");
    const Rgb white = rgb(1, 1, 1);
    for (auto [x, y] : {std::pair{2, 2}, {597, 2}, {2, 557}, {597, 557}})
        EXPECT_TRUE(near(page.pixel(x, y), white))
            << "at (" << x << ", " << y << "): " << page.pixel(x, y);

    const Rgb fill = rgb(0.97, 0.83, 0.7), outline = rgb(0.92, 0.78, 0.6);
    int fills = 0, outlines = 0;
    for (const Rgb& c : page.pixels(150, 100, 300, 200)) {
        fills += near(c, fill, 2);
        outlines += near(c, outline, 2);
    }
    EXPECT_GT(fills, 5000) << "pixels in the fill colour " << fill;
    EXPECT_GT(outlines, 200) << "pixels in the outline colour " << outline;

    page.pointer(590, 550);
    page.tap("h");
    EXPECT_TRUE(page.waitForPixel(2, 2, rgb(0, 0, 0))) << page.pixel(2, 2);
    page.tap("w");
    EXPECT_TRUE(page.waitForPixel(2, 2, white)) << page.pixel(2, 2);
}

// The page's frame against the Linux build's at the same angle: quad
// strips, the outlines, the camera and the projection as desktop GL has
// them, and the model turned by one step per drawn frame. Where an outline
// lies on its own filled polygon the depth test decides pixel by pixel
// which one shows; the page's lines carry Mesa's depth, and what still
// differs is single outline pixels, many at the lines' ends, where the two
// rasterisers fall differently: 84 of 22,700 model pixels (0.4 %) at angle
// 0, 86 (0.4 %) at 18 degrees, 39 of 7,500 (0.5 %) at 90 (before the lines
// had that depth: 1.8 %, 1.3 % and 1.1 %). The allowance, 1 %, is about
// twice the worst of these.
class SameFrame : public ::testing::TestWithParam<int> {};

TEST_P(SameFrame, AsTheLinuxBuildAtTheSameAngle)
{
    const int frame = GetParam();
    std::vector<Rgb> native = nativeFrame(frame - 1);
    ASSERT_EQ(native.size(), 600u * 560u) << "no native frame";
    PageOptions options;
    options.holdAtFrame = frame;
    WebSession page(options);
    ASSERT_EQ(page.failure(), "");
    ASSERT_TRUE(page.waitFor("window.__framesRun", std::to_string(frame), 60000))
        << "frames run: " << page.evaluate("String(window.__framesRun)");
    std::vector<Rgb> web = page.pixels(0, 0, 600, 560);
    ASSERT_EQ(web.size(), native.size());
    int model = 0, differ = 0;
    for (std::size_t i = 0; i < web.size(); ++i) {
        model += !near(native[i], rgb(1, 1, 1));
        differ += !near(native[i], web[i], 8);
    }
    EXPECT_GT(model, 5000) << "the native frame shows too little of the model";
    EXPECT_LT(differ, model / 100) << differ << " of " << model << " model pixels differ";
}

// The first frame, and frames turned by about 18 and 90 degrees.
INSTANTIATE_TEST_SUITE_P(Frames, SameFrame, ::testing::Values(1, 101, 501));

// The GL calls that emscripten's emulation gets wrong, sent by the page's
// own code path with colours the model does not have: a quad strip flat and
// smooth, a polygon filled and outlined. The viewer's loop is stopped first,
// so the canvas keeps this drawing.
TEST(GlCalls, QuadStripsShadeFlatAndSmoothAndPolygonsFillAndOutline)
{
    WebSession page;
    ASSERT_EQ(page.failure(), "");
    const char* const draw = R"(new Promise(done => {
      GLUTX.running = false;
      requestAnimationFrame(() => {
        _glClearColor(0, 0, 0, 1); _glClear(0x4100); _glDisable(0x0B71);
        _glMatrixMode(0x1701); _glLoadIdentity(); _glMatrixMode(0x1700); _glLoadIdentity();
        const strip = (x) => {
          _glBegin(8);
          _glColor3f(1, 0, 0); _glVertex3f(x, -0.5, 0);
          _glColor3f(0, 1, 0); _glVertex3f(x, 0.5, 0);
          _glColor3f(0, 0, 1); _glVertex3f(x + 0.4, -0.5, 0);
          _glColor3f(1, 1, 0); _glVertex3f(x + 0.4, 0.5, 0);
          _glEnd();
        };
        const polygon = (x) => {
          _glColor3f(1, 1, 1);
          _glBegin(9);
          for (const [px, py] of [[0, -0.3], [0.35, -0.3], [0.35, 0.3], [0.175, 0.5], [0, 0.3]])
            _glVertex3f(x + px, py, 0);
          _glEnd();
        };
        _glShadeModel(0x1D00); strip(-0.9);
        _glShadeModel(0x1D01); strip(-0.4);
        _glPolygonMode(0x408, 0x1B02); polygon(0.1);
        _glPolygonMode(0x408, 0x1B01); polygon(0.55);
        _glPolygonMode(0x408, 0x1B02);
        requestAnimationFrame(() => done('drawn'));
      });
    }))";
    ASSERT_EQ(page.evaluate(draw), "drawn");
    // Flat: the whole quad in the colour of its last vertex, as OpenGL has it.
    EXPECT_TRUE(near(page.pixel(90, 280), rgb(1, 1, 0))) << page.pixel(90, 280);
    EXPECT_TRUE(near(page.pixel(70, 380), rgb(1, 1, 0))) << page.pixel(70, 380);
    // Smooth: the centre of the diagonal halfway between red and yellow.
    EXPECT_TRUE(near(page.pixel(240, 280), rgb(1, 0.5, 0), 4)) << page.pixel(240, 280);
    // The polygon filled, and the second one only outlined.
    EXPECT_TRUE(near(page.pixel(382, 280), rgb(1, 1, 1))) << page.pixel(382, 280);
    EXPECT_TRUE(near(page.pixel(517, 280), rgb(0, 0, 0))) << page.pixel(517, 280);
    int edge = 0;
    for (const Rgb& c : page.pixels(461, 270, 8, 20))
        edge += near(c, rgb(1, 1, 1));
    EXPECT_GE(edge, 15) << "the outline's left edge";
}

class Echo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(page.failure(), "");
        page.pointer(120, 45);
        page.settle();  // the move into the canvas
    }
    WebSession page;
};

TEST_F(Echo, CharacterKeyPresses) { runCases(page, characterKeyCases(), Platform::Web); }

TEST_F(Echo, PositionFollowsThePointerInsideAndOutside)
{
    runCases(page, positionCases(), Platform::Web);
}

TEST_F(Echo, ActionLettersActOnRelease) { runCases(page, actionLetterCases(), Platform::Web); }

TEST_F(Echo, SpecialKeys) { runCases(page, specialKeyCases(), Platform::Web); }

TEST_F(Echo, Mouse) { runCases(page, mouseCases(), Platform::Web); }

// Keys beyond ASCII as a keyboard layout types them: a Latin-1 character
// is its one byte, shown in the panel as the same character; one beyond
// Latin-1 reaches no callback, as on X11.
TEST_F(Echo, LatinOneKeysAreOneByteAndOthersNothing)
{
    page.rawKey(R"({"type":"keyDown","key":"é","code":"Digit2","text":"é"})");
    page.rawKey(R"({"type":"keyUp","key":"é","code":"Digit2"})");
    EXPECT_EQ(page.settle(), "Pressed key : \xe9 at position : (120,45)\n");
    page.rawKey(R"({"type":"keyDown","key":"€","code":"KeyE","text":"€"})");
    page.rawKey(R"({"type":"keyUp","key":"€","code":"KeyE"})");
    EXPECT_EQ(page.settle(), "");
}

// The browser's own auto-repeat, as DevTools sends it: the first press,
// then presses flagged as repeats, then the release.
class HeldKeys : public Echo {
protected:
    std::string hold(const std::string& key, const std::string& code, int keyCode, bool character,
                     int repeats)
    {
        const std::string text = character ? R"(,"text":")" + key + "\"" : "";
        const std::string down = R"({"type":")"s + (character ? "keyDown" : "rawKeyDown") +
                                 R"(","key":")" + key + R"(","code":")" + code +
                                 R"(","windowsVirtualKeyCode":)" + std::to_string(keyCode) + text;
        page.rawKey(down + "}");
        for (int i = 0; i < repeats; ++i)
            page.rawKey(down + R"(,"autoRepeat":true})");
        page.rawKey(R"({"type":"keyUp","key":")" + key + R"(","code":")" + code +
                    R"(","windowsVirtualKeyCode":)" + std::to_string(keyCode) + "}");
        return page.settle();
    }
};

TEST_F(HeldKeys, RepeatUntilF1SwitchesRepeatsOffAndF1HeldSwitchesOnce)
{
    const std::string a = "Pressed key : a at position : (120,45)\n", left = "Pressed Left\n";
    EXPECT_EQ(count(hold("a", "KeyA", 65, true, 5), a), 6);
    EXPECT_EQ(count(hold("ArrowLeft", "ArrowLeft", 37, false, 5), left), 6);

    // Held F1: the first press switches repeats off, its repeats are dropped.
    EXPECT_EQ(hold("F1", "F1", 112, false, 5), "Repeats disabled\n");
    EXPECT_EQ(count(hold("a", "KeyA", 65, true, 5), a), 1);
    EXPECT_EQ(count(hold("ArrowLeft", "ArrowLeft", 37, false, 5), left), 1);

    // Held F1 with repeats off: the press switches them on, so its first
    // repeat arrives and switches them off again.
    EXPECT_EQ(hold("F1", "F1", 112, false, 5), "Repeats enabled\nRepeats disabled\n");
    EXPECT_EQ(count(hold("a", "KeyA", 65, true, 5), a), 1);
}

TEST_F(Echo, F11FillsTheScreenAndBringsBackTheCanvasSize)
{
    const std::string screen = page.evaluate("screen.width + ',' + screen.height");
    page.tap("F11");
    EXPECT_EQ(page.settle(), "Pressed F11\n");
    EXPECT_TRUE(
        page.waitFor("document.fullscreenElement && document.fullscreenElement.id", "canvas"));
    EXPECT_TRUE(page.waitFor("canvas.width + ',' + canvas.height", screen)) << screen;
    page.tap("F11");
    EXPECT_EQ(page.settle(), "Pressed F11\n");
    EXPECT_TRUE(page.waitFor("String(document.fullscreenElement)", "null"));
    EXPECT_TRUE(page.waitFor("canvas.width + ',' + canvas.height", "600,560"));
    // Drawn again at the size it opened with.
    EXPECT_TRUE(page.waitForPixel(597, 557, rgb(1, 1, 1)));
}

// Escape, even with Shift held, writes nothing and ends the viewer; the
// page says so, and no callback runs after it.
TEST_F(Echo, EscapeEndsItWithStatusZeroShownInThePage)
{
    page.press("Shift_L");
    page.tap("Escape");
    page.release("Shift_L");
    EXPECT_TRUE(page.waitFor("document.getElementById('status').textContent",
                             "pelk-viewer ended with status 0"));
    EXPECT_EQ(page.evaluate("document.body.dataset.exitStatus"), "0");
    page.tap("a");
    page.pointer(10, 10);
    EXPECT_EQ(page.readUntil("\n", 1000), "[no \n within 1000 ms]");
    EXPECT_EQ(page.pageErrors(), "");
}

TEST_F(Echo, ConsoleKeepsItsLastLinesAndFollowsThem)
{
    page.taps("a", 1000);
    page.tap("b");  // a different line among them
    page.taps("a", 1100);
    page.settle();
    const std::string panel = "document.getElementById('console')";
    EXPECT_EQ(page.evaluate(panel + ".childElementCount"), "2000");
    // The oldest lines went first: the b line is still there, 1,100 lines up.
    EXPECT_EQ(page.evaluate("[..." + panel +
                            ".children].findIndex(e => e.textContent == \"`b' key lifted\")"),
              std::to_string(2000 - 1 - 1 - 1100));
    EXPECT_EQ(page.evaluate(panel + ".lastElementChild.previousElementSibling.textContent"),
              "Pressed key : a at position : (120,45)");
    EXPECT_EQ(
        page.evaluate("(e => e.scrollTop + e.clientHeight >= e.scrollHeight - 4)(" + panel + ")"),
        "true");
}

// The single-file page, opened from disk as a person would open a download.
TEST(Standalone, WorksFromAFile)
{
    PageOptions options;
    options.file = webBuildPath() + "/pelk-viewer-standalone.html";
    WebSession page(options);
    ASSERT_EQ(page.failure(), "");
    EXPECT_EQ(page.evaluate("location.protocol"), "file:");
    page.pointer(30, 40);
    page.settle();
    page.tap("a");
    EXPECT_EQ(page.settle(), "Pressed key : a at position : (30,40)\n");
    page.tap("Escape");
    EXPECT_TRUE(page.waitFor("document.getElementById('status').textContent",
                             "pelk-viewer ended with status 0"));
}

}  // namespace
