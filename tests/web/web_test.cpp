// SPDX-License-Identifier: MIT
// The web page in Chromium, Firefox and WebKitGTK, as a person uses it: real
// X key and pointer events on the browser's own X server, the picture read
// from the screen and held to the Linux build's frame, and the shared echo
// cases and checks that every platform's build is held to; beyond them what
// only a page has (its icon and requests, its panels, the file it can be
// opened from, no WebGL). Each test runs in every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/browser_session.h"
#include "in_each_engine.h"
#include "native_frame.h"
#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "shared/layouts.h"
#include "support/png.h"
#include "support/timing.h"

namespace {

const char* const status = "document.getElementById('status').textContent";

// Pixels that differ at all between two pictures of the same size.
int changed(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    int n = a.size() == b.size() ? 0 : int(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += !near(a[i], b[i], 0);
    return n;
}

// The page as a citizen of the browser: its title, the canvas with the
// keyboard, every request answered (the favicon is in the page), nothing
// for axe-core to find (on a phone's screen: phone_test.cpp), nothing at
// the console's error level, and nothing on the viewer's standard error.
using Page = InEachEngine;
TEST_P(Page, OpensWithItsTitleIconAndCanvasTakingTheKeyboard)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    RecordProperty("browser", page.version());
    EXPECT_EQ(page.evaluate("document.title"), "01~ Pelk Viewer");
    EXPECT_EQ(page.evaluate("[canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]"
                            ".join()"),
              "600,560,600,560");
    EXPECT_EQ(page.evaluate("document.activeElement.id"), "canvas");
    EXPECT_EQ(page.evaluate("document.querySelector('link[rel=icon]').href.slice(0, 22)"),
              "data:image/png;base64,");
    page.pointer(120, 45);
    page.settle();
    page.tap("a");
    EXPECT_EQ(page.settle(), "Pressed key : a at position : (120,45)\n");
    EXPECT_EQ(page.requests(), "200 /pelk-viewer.html\n200 /pelk-viewer.js\n200 /pelk-viewer.wasm")
        << "every request, in the order served";
    EXPECT_EQ(page.axe(), "");
    // Nothing at the console's error level, and nothing on the viewer's
    // standard error.
    EXPECT_EQ(page.errors(), "");
    EXPECT_EQ(page.errorPanel(), "");
}
IN_EACH_ENGINE(Page);

using Picture = InEachEngine;
TEST_P(Picture, WhiteAtStartTheModelInItsColoursAndEachBackground)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    expectModelOnEachBackground(page);
}
IN_EACH_ENGINE(Picture);

// The page's frame against the Linux build's at the same angle, byte for
// byte: quad strips, the outlines, the camera and the projection as desktop
// GL has them, the colours as its 8 bits a channel keep them, and the model
// turned by one step per drawn frame. Where an outline lies on its own
// filled polygon the depth test decides pixel by pixel which one shows; the
// page's lines carry Mesa's depth, and what still differs is single outline
// pixels. Every engine here draws WebGL with Mesa's llvmpipe, as the Linux
// build draws, and then fewer than one model pixel in 2,000 differs. The
// allowance, one in 1,000, is twice that; a frame from Chromium's fallback,
// SwiftShader (one in 200), fails it.
class SameFrame : public ::testing::TestWithParam<std::tuple<Platform, int>> {};

// The two 600 x 560 frames one above the other, kept as a PNG to look at.
std::string keepFrames(const std::vector<Rgb>& native, const std::vector<Rgb>& web,
                       const std::string& engine, int frame)
{
    const std::string path =
        failedPicturePath("SameFrame-" + engine + "-" + std::to_string(frame) + "-native-above");
    std::vector<Rgb> both = native;
    both.insert(both.end(), web.begin(), web.end());
    return writePng(path, 600, 1120, both) ? path : "(could not be kept: " + path + ")";
}

TEST_P(SameFrame, AsTheLinuxBuildAtTheSameAngle)
{
    const auto [engine, frame] = GetParam();
    std::vector<Rgb> native = nativeFrame(frame - 1);
    ASSERT_EQ(native.size(), 600u * 560u) << "no native frame";
    BrowserSession page(engine, PageOptions().withHoldAtFrame(frame));
    ASSERT_EQ(page.failure(), "");
    ASSERT_TRUE(page.waitFor("String(window.__framesRun)", std::to_string(frame), 120000))
        << "frames run: " << page.evaluate("String(window.__framesRun)");
    // The frame drawn is on the screen once the browser has composed it:
    // its white background, and the picture still.
    ASSERT_TRUE(page.waitForPixel(2, 2, rgb(1, 1, 1))) << page.pixel(2, 2);
    std::vector<Rgb> web = page.pixels(0, 0, 600, 560);
    for (int tries = 0; tries < 50; ++tries) {
        timing::pause(100);
        std::vector<Rgb> again = page.pixels(0, 0, 600, 560);
        if (changed(web, again) == 0)
            break;
        web = std::move(again);
    }
    ASSERT_EQ(web.size(), native.size());
    int model = 0, differ = 0;
    for (std::size_t i = 0; i < web.size(); ++i) {
        model += !near(native[i], rgb(1, 1, 1));
        differ += !near(native[i], web[i], 0);
    }
    EXPECT_GT(model, 5000) << "the native frame shows too little of the model";
    EXPECT_LT(differ, model / 1000) << differ << " of " << model << " model pixels differ; "
                                    << "both frames, the native one on top: "
                                    << keepFrames(native, web, platformName(engine), frame);
}

// The first frame, and frames turned by 18 and 54 degrees (the frames
// before a held one take the longest on two busy cores).
INSTANTIATE_TEST_SUITE_P(Frames, SameFrame,
                         ::testing::Combine(::testing::ValuesIn(browserEngines()),
                                            ::testing::Values(1, 101, 301)),
                         [](const auto& param) {
                             return std::string(platformName(std::get<0>(param.param))) + "_" +
                                    std::to_string(std::get<1>(param.param));
                         });

// The GL calls that desktop GL has and WebGL has not, sent by the page's own
// code path with colours the model does not have: a quad strip flat and
// smooth, a polygon filled and outlined. The viewer's loop is stopped first,
// so the canvas keeps this drawing. The driver is the only way to make these
// calls.
const char* const drawCalls = R"(
  window.drawCalls = () => {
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
    // The frame ends as a GL frame does: flushed, which draws it.
    _glFlush();
  };)";

// Then the same at twice the buffer's size, as on a screen of two device
// pixels to a CSS pixel (Module.setDrawingScale, which the page calls): the
// viewport follows at once, the same drawing comes out with each window
// pixel a block of 2 x 2, and a line as thick on screen (two pixels of the
// buffer across); back at a scale of 1 the drawing is what it was, byte for
// byte. Read from the buffer itself, in the task that drew it.
using GlCalls = InEachEngine;
TEST_P(GlCalls, QuadStripsShadeFlatAndSmoothPolygonsFillAndOutlineAlsoAtTwiceTheBuffer)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    const std::string draw = std::string(drawCalls) + R"(new Promise(done => {
      GLUTX.running = false;
      requestAnimationFrame(() => {
        drawCalls();
        // A headed Chromium shows what a frame drew once another frame
        // comes: a few more of them.
        let more = 5;
        const next = () => (--more ? requestAnimationFrame(next) : done('drawn'));
        requestAnimationFrame(next);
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

    const std::string scaled = R"(new Promise(done => {
      requestAnimationFrame(() => {
        const canvas = Module.canvas, gl = GLctx;
        const read = () => {
          const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
          const p = new Uint8Array(w * h * 4);
          gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, p);
          // From the top, as the window's pixels are counted.
          return {w, p, at: (x, y) => p.subarray(((h - 1 - y) * w + x) * 4, ((h - 1 - y) * w + x) * 4 + 3)};
        };
        // The buffer's size, and the size it is shown at.
        const sized = (w, h, cssWidth, cssHeight) => {
          canvas.width = w; canvas.height = h;
          canvas.style.width = cssWidth; canvas.style.height = cssHeight;
        };
        drawCalls();
        const one = read();
        sized(1200, 1120, '600px', '560px');
        Module.setDrawingScale(2, 2);
        const r = window.__scaled = {viewport: Array.from(gl.getParameter(gl.VIEWPORT)).join()};
        drawCalls();
        const two = read();
        // The worst difference between a window pixel and its 2 x 2 block,
        // at the points the test above reads inside each shape: where one
        // colour fills it, and where smooth shading does (its samples a
        // quarter of a window pixel away).
        const worst = (points) => {
          let most = 0;
          for (const [x, y] of points)
            for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]])
              for (let k = 0; k < 3; ++k)
                most = Math.max(most, Math.abs(one.at(x, y)[k] - two.at(2 * x + dx, 2 * y + dy)[k]));
          return most;
        };
        r.worst = worst([[90, 280], [70, 380], [382, 280], [517, 280]]);
        r.smooth = worst([[240, 280]]);
        // The outlined polygon's left edge, a vertical line: its white pixels
        // in each row of the buffer across it.
        const across = (f, s) => {
          let n = 0;
          for (let y = 250 * s; y < 300 * s; ++y)
            for (let x = 455 * s; x < 475 * s; ++x) n += f.at(x, y)[0] > 200;
          return n / (50 * s);
        };
        r.across = [across(one, 1), across(two, 2)].join();
        sized(600, 560, '', '');
        Module.setDrawingScale(1, 1);
        drawCalls();
        const again = read();
        r.changed = one.p.reduce((n, v, i) => n + (v !== again.p[i]), 0);
        done('drawn');
      });
    }))";
    ASSERT_EQ(page.evaluate(scaled), "drawn");
    const auto seen = [&page](const std::string& what) {
        return page.evaluate("String(window.__scaled." + what + ")");
    };
    EXPECT_EQ(seen("viewport"), "0,0,1200,1120") << "the viewport scaled at once";
    EXPECT_EQ(seen("worst"), "0") << "a window pixel against its 2 x 2 block";
    EXPECT_LE(std::stoi(seen("smooth")), 4) << "the same, shaded smooth";
    EXPECT_EQ(seen("across"), "1,2") << "the line's pixels across, at a scale of 1 and 2";
    EXPECT_EQ(seen("changed"), "0") << "bytes changed after the scale came back to 1";
}
IN_EACH_ENGINE(GlCalls);

// Every shared echo table in one page load.
using Echo = InEachEngine;
TEST_P(Echo, TheSharedCasesAsTheLinuxBuild)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    for (auto cases :
         {characterKeyCases, positionCases, actionLetterCases, specialKeyCases, mouseCases})
        runCases(page, cases());
}

// Keys beyond ASCII as a keyboard layout types them: a Latin-1 character
// is its one byte, shown in the panel as the same character; one beyond
// Latin-1 reaches no callback, as on X11.
TEST_P(Echo, LatinOneKeysAreOneByteAndOthersNothing)
{
    BrowserSession page(GetParam(), PageOptions().withKeysyms({"eacute", "EuroSign"}));
    ASSERT_EQ(page.failure(), "");
    page.pointer(120, 45);
    page.settle();
    page.tap("eacute");
    EXPECT_EQ(page.settle(), "Pressed key : \xe9 at position : (120,45)\n");
    page.tap("EuroSign");
    EXPECT_EQ(page.settle(), "");
}
IN_EACH_ENGINE(Echo);

// The keyboards of other countries, switched in one page load: the page
// gives what the Linux build gives under each, but where the engine's key
// events do not tell what X11 tells (each such case says why).
using Layouts = InEachEngine;
TEST_P(Layouts, EachKeyEchoesAsOnTheLinuxBuild)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    runLayouts(page, KeyBytes::Latin1);
}
IN_EACH_ENGINE(Layouts);

// Held keys under the X server's own auto-repeat, as for the native viewer.
using HeldKeys = InEachEngine;
TEST_P(HeldKeys, RepeatUntilF1SwitchesRepeatsOffAndF1HeldSwitchesOnce)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(page, 120, 45);
}
IN_EACH_ENGINE(HeldKeys);

// F11 under a window manager, there and back (the browser's own F11 brings
// it back in Chromium and Firefox); drawn again at the size it opened with.
using FullScreen = InEachEngine;
TEST_P(FullScreen, F11FillsTheScreenAndBringsBackTheCanvasSize)
{
    if (const std::string why = whyTheBrowserKeepsF11(GetParam()); !why.empty())
        GTEST_SKIP() << why;
    BrowserSession page(GetParam(), PageOptions().withWindowManager());
    ASSERT_EQ(page.failure(), "");
    expectF11CoversTheScreenAndComesBack(page, page.geometry());
    EXPECT_TRUE(page.waitForPixel(597, 557, rgb(1, 1, 1)));
}
IN_EACH_ENGINE(FullScreen);

// Escape, even with Shift held, writes nothing and ends the program for
// good: the page shows status 0, no frame is drawn after it and no
// callback of the program runs, whatever input comes.
using Escape = InEachEngine;
TEST_P(Escape, EndsTheProgramForGoodWithStatusZeroShown)
{
    BrowserSession page(GetParam(), PageOptions().withScript("calls").withScript("preserve"));
    ASSERT_EQ(page.failure(), "");
    // The canvas as drawn, read back from the page: what the screen shows
    // follows it when the browser next composes a frame, which a headed
    // Chromium may leave for a while once nothing is drawn.
    const std::string snapshot = "canvas.toDataURL()";
    const std::string turning = page.evaluate(snapshot);
    timing::pause(1000);
    ASSERT_TRUE(page.evaluate(snapshot) != turning) << "the canvas did not change while it ran";
    ASSERT_GT(std::stoi(page.evaluate("String(window.__calls)")), 0) << "no callback counted";

    expectEscapeEndsItSilently(page);
    EXPECT_TRUE(page.waitFor(status, "pelk-viewer ended with status 0"));
    const std::string calls = page.evaluate("String(window.__calls)");
    const std::string ended = page.evaluate(snapshot);
    // (No right click: with the program gone the browser's own menu opens.)
    page.tap("a");
    page.tap("h");
    page.pointer(30, 30);
    page.buttonDown(1);
    page.buttonUp(1);
    timing::pause(1000);
    EXPECT_EQ(page.evaluate("String(window.__calls)"), calls) << "callbacks ran after the end";
    EXPECT_TRUE(page.evaluate(snapshot) == ended) << "the canvas was drawn after the end";
    EXPECT_EQ(page.readUntil("\n", 500), "[no \n within 500 ms]");
    EXPECT_EQ(page.errors(), "");
}
IN_EACH_ENGINE(Escape);

using Console = InEachEngine;
TEST_P(Console, KeepsItsLastLinesAndFollowsThem)
{
    BrowserSession page(GetParam());
    ASSERT_EQ(page.failure(), "");
    page.pointer(120, 45);
    page.settle();
    // At a person's pace: WebKitGTK loses some of the taps sent as fast as
    // the server takes them.
    auto taps = [&page](const char* key, int n) {
        for (int i = 0; i < n; ++i)
            page.tap(key);
    };
    taps("a", 1000);
    page.tap("b");  // a different line among them
    taps("a", 1100);
    page.settle(60000);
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
IN_EACH_ENGINE(Console);

// The single-file page, opened from disk as a person would open a download.
using Standalone = InEachEngine;
TEST_P(Standalone, WorksFromAFile)
{
    BrowserSession page(GetParam(),
                        PageOptions().withFile(webBuildPath() + "/pelk-viewer-standalone.html"));
    ASSERT_EQ(page.failure(), "");
    EXPECT_EQ(page.evaluate("location.protocol"), "file:");
    page.pointer(30, 40);
    page.settle();
    page.tap("a");
    EXPECT_EQ(page.settle(), "Pressed key : a at position : (30,40)\n");
    page.tap("Escape");
    EXPECT_TRUE(page.waitFor(status, "pelk-viewer ended with status 0"));
}
IN_EACH_ENGINE(Standalone);

// Without WebGL the page says so where a person looks, over the canvas and
// in the status line, with what to try; the program ends with status 1 as
// the native viewer does without a display, and nothing of it runs.
struct NoWebGLCase {
    const char* name;
    Platform engine;
    PageOptions options;
};
void PrintTo(const NoWebGLCase& c, std::ostream* out) { *out << c.name; }

class NoWebGL : public ::testing::TestWithParam<NoWebGLCase> {};

TEST_P(NoWebGL, ThePageSaysSoAndTheProgramDoesNotStart)
{
    BrowserSession page(GetParam().engine, GetParam().options);
    ASSERT_EQ(page.failure(), "");
    EXPECT_EQ(page.evaluate("String(!!document.createElement('canvas').getContext('webgl'))"),
              "false")
        << "this browser has WebGL after all";
    EXPECT_EQ(show(page.waitForEnd()), "status 1");
    EXPECT_EQ(page.evaluate(status),
              "pelk-viewer could not start: this browser gave the page no WebGL. "
              "pelk-viewer ended with status 1");
    const std::string notice = page.evaluate("document.getElementById('no-webgl').innerText");
    EXPECT_NE(notice.find("no WebGL"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Try"), std::string::npos) << "what to try: " << notice;
    EXPECT_EQ(page.evaluate("String(document.getElementById('no-webgl').hidden)"), "false");
    EXPECT_EQ(page.errorPanel(),
              "pelk-viewer: this browser gave the page no WebGL, so it cannot draw\n");
    EXPECT_EQ(page.evaluate("String(window.__calls)"), "0") << "callbacks ran";
    // Input goes nowhere, where there is a display to send it on.
    page.pointer(20, 20);
    page.tap("a");
    page.tap("z");
    EXPECT_EQ(page.readUntil("\n", 1000), "[no \n within 1000 ms]");
    EXPECT_EQ(page.axe(), "") << "with its notice over the canvas";
    EXPECT_EQ(page.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, NoWebGL,
    ::testing::Values(
        // Measured: Firefox with no display gets no WebGL
        // (FEATURE_FAILURE_WEBGL_EXHAUSTED_DRIVERS).
        NoWebGLCase{"FirefoxWithoutADisplay", Platform::Firefox,
                    PageOptions().withoutDisplay().withScript("calls").undrawn()},
        NoWebGLCase{
            "ChromiumWithWebGLTurnedOff", Platform::Chromium,
            PageOptions().withBrowserArgs({"--disable-webgl"}).withScript("calls").undrawn()}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
