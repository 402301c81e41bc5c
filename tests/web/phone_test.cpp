// SPDX-License-Identifier: MIT
// The page on phones, tablets and a laptop's screen of another pixel ratio,
// in each engine as far as it gives them: Chromium's device emulation with
// real touch input (DevTools' Input.dispatchTouchEvent), Firefox's viewport
// at a phone's size and ratio, started as on a touch screen, with WebDriver
// BiDi's touch actions, WebKitGTK's window at that size with its driver's
// touch actions. One browser for each engine (WebKitGTK's second one at a
// screen's scale of 2), the page opened again on a screen and then turned
// (or moved to a screen of another ratio) as it is.
// The echo is held byte for byte, in the window's pixels however large the
// page shows the canvas, and the picture is read back from the drawing
// buffer, at the screen's own pixels, where each window pixel has its
// centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "browser/browser_session.h"
#include "in_each_engine.h"
#include "native_frame.h"
#include "phone_session.h"
#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "support/oracle.h"
#include "support/timing.h"

namespace {

// The most device pixels the page's buffer gives a CSS pixel (why:
// docs/phones.md).
const double maxPixelRatio = 3;

// A row of screens: the first opened, each one after it the same page
// turned, or moved to a screen of another ratio, the viewer's state kept;
// in a browser started with screenScale pixels of the screen to a CSS
// pixel, where the engine takes its ratio from its start alone.
struct Row {
    std::vector<Device> screens;
    int screenScale = 1;
};

// The screens each engine shows the page on, in CSS pixels with their
// device pixel ratios (the phones' and tablets' as Chromium's developer
// tools list them). Chromium emulates each; Firefox and WebKitGTK emulate
// none, and show the page at a phone's size as far as they can. Firefox
// takes the ratio it is told; WebKitGTK's is its screen's (1, or GDK_SCALE
// at its start), and MiniBrowser's window is at least 447 pixels wide.
std::vector<Row> screensIn(Platform engine)
{
    const Device pixel7{"Pixel7", 412, 915, 2.625},
        pixel7OnItsSide{"Pixel7OnItsSide", 915, 412, 2.625};
    switch (engine) {
    case Platform::Chromium:
        return {
            {{pixel7, pixel7OnItsSide}},
            {{{"iPhone13", 390, 844, 3}, {"iPhone13OnItsSide", 844, 390, 3}}},
            {{{"GalaxyS9PlusOnItsSide", 658, 320, 4.5}, {"GalaxyS9Plus", 320, 658, 4.5}}},
            {{{"GalaxyTabS4OnItsSide", 1138, 712, 2.25}, {"GalaxyTabS4", 712, 1138, 2.25}}},
            {{{"iPadMini", 768, 1024, 2}, {"iPadMiniOnItsSide", 1024, 768, 2}}},
            // A laptop's screen at twice the pixels, with a mouse; the
            // window moved to a screen of ratio 1.
            {{{"Laptop2x", 1280, 800, 2, false}, {"Laptop1x", 1280, 800, 1, false}}},
        };
    case Platform::Firefox:
        return {{{pixel7, pixel7OnItsSide, {"Pixel7OnItsSideAtRatio1", 915, 412, 1}}}};
    default:
        return {
            {{{"Pixel7Size", 412, 915, 1}, {"Pixel7SizeOnItsSide", 915, 412, 1}}},
            {{{"Pixel7SizeAtScale2", 412, 915, 2}, {"Pixel7SizeOnItsSideAtScale2", 915, 412, 2}},
             2},
        };
    }
}

// Where the engine's finger arrives as touch; where it does not, why.
const char* whyTheFingerIsTheMouse(const PhoneSession& p)
{
    if (!p.device().touch)
        return "a laptop's screen has the mouse";
    return p.platform() == Platform::WebKit
               ? "WebKitGTK's driver hands its touch actions to the page as the mouse (measured): "
                 "the finger hovers to where it goes down, and a long press is the left button held"
               : nullptr;
}

// Where the engine's page finds no touch screen on a phone's, and so
// lays itself out for a mouse, its keys behind their switch: why.
const char* whyThereIsNoTouchScreen(Platform engine)
{
    return engine == Platform::WebKit ? "WebKitGTK on a desktop has no touch screen" : nullptr;
}

// The lines written for a finger where the page saw it.
std::string dragged(const WindowPixel& p) { return oracle::draggedLine(p.x, p.y); }
std::string moved(const WindowPixel& p) { return oracle::movedLine(p.x, p.y); }
std::string keyAt(char key, const WindowPixel& p) { return oracle::keyLine(key, p.x, p.y); }

// A point beyond the picture that a finger can reach on this screen: below
// it upright, beside it on its side (the picture then fills the height).
std::pair<double, double> beyond(PhoneSession& p)
{
    for (auto point : {std::pair{280.5, 640.5}, {660.5, 280.5}, {-60.5, 280.5}})
        if (p.reachable(point.first, point.second))
            return point;
    ADD_FAILURE() << "no place beyond the picture that a finger can reach";
    return {280.5, 640.5};
}

// What a case expects: its echo where the finger arrives as touch, and
// where it arrives as the mouse (nothing: not run there), each made of
// the window pixels where the page saw the fingers.
struct Echo {
    std::string asTouch;
    std::optional<std::string> asMouse;
};

struct FingerCase {
    const char* name;
    std::function<Echo(PhoneSession&, BrowserSession&)> run;
    const char* whyNotAsMouse = nullptr;  // where asMouse is left out
};

// A finger dragged, on every screen.
const FingerCase dragCase = {
    "a finger dragged is the left button: drag lines to the last pixel of each edge and beyond "
    "the picture, the press and the lift silent",
    [](PhoneSession& p, BrowserSession&) {
        const WindowPixel start = p.finger(0, "down", 300.5, 280.5);
        std::string lines;
        // The last fraction of the last pixels is still the picture's
        // (599, 559), and the first one's (0, 0).
        const std::pair<double, double> last{oracle::windowWidth - 0.03,
                                             oracle::windowHeight - 0.03};
        for (auto [x, y] : {std::pair{320.5, 280.5}, last, {0.02, 0.02}, beyond(p)})
            lines += dragged(p.finger(0, "move", x, y));
        p.finger(0, "up", 0, 0);
        return Echo{lines, moved(start) + lines};
    }};

// The long press's time, from the finger's press to the right button's
// line, as the page measured both: "NNN" ms.
const char* const recordLongPress = R"((() => {
    window.__rightAt = 0;
    window.__downAt = 0;
    const line = "Right button pressed";
    new MutationObserver((records, observer) => {
        for (const r of records)
            for (const n of r.addedNodes)
                if (!window.__rightAt && n.textContent.startsWith(line))
                    window.__rightAt = performance.now();
        if (window.__rightAt)
            observer.disconnect();
    }).observe(document.getElementById('console'), {childList: true});
    addEventListener('pointerdown', (e) => { window.__downAt = e.timeStamp; },
                     {capture: true, once: true});
    return 'recording';
})())";

// The rest of a finger's cases, on each engine's first screen.
const FingerCase fingerCases[] = {
    {"a long press is the right button, pressed once the press is taken (not at 0.4 s, by 0.9 s), "
     "lifted where the finger lifts; moving a little first still counts as still",
     [](PhoneSession& p, BrowserSession& page) {
         page.evaluate(recordLongPress);
         const WindowPixel start = p.finger(0, "down", 12.5, 34.5);
         // Under the 8 CSS pixels a finger may move and still be still.
         const WindowPixel wobble = p.finger(0, "move", 16.5, 37.5);
         if (p.touchArrives()) {
             if (!p.waitForLongPress())
                 ADD_FAILURE() << "no right button within 5 s of the long press";
             const double ms = std::stod(
                 "0" +
                 page.evaluate("String(window.__rightAt && window.__rightAt - window.__downAt)"));
             if (ms < 400 || ms > 900)
                 ADD_FAILURE() << "the long press's right button: expected about 500 ms after the "
                                  "finger's press (400 to 900), seen after "
                               << ms << " ms";
         } else {
             timing::pause(700);
         }
         const auto [x, y] = beyond(p);
         const WindowPixel lifted = p.finger(0, "move", x, y);
         p.finger(0, "up", 0, 0);
         return Echo{oracle::rightPressedLine() + oracle::rightLiftedLine(lifted.x, lifted.y),
                     moved(start) + dragged(wobble) + dragged(lifted)};
     }},
    {"a second finger changes nothing: no line of its own, no long press, the first one's drag "
     "goes on",
     [](PhoneSession& p, BrowserSession&) {
         p.finger(0, "down", 100.5, 100.5);
         std::string lines = dragged(p.finger(0, "move", 130.5, 100.5));
         p.finger(1, "down", 400.5, 300.5);
         p.finger(1, "move", 450.5, 350.5);
         timing::pause(700);
         p.finger(1, "up", 0, 0);
         lines += dragged(p.finger(0, "move", 140.5, 110.5));
         // Still a second finger once the first has lifted.
         p.finger(1, "down", 200.5, 200.5);
         p.finger(0, "up", 0, 0);
         p.finger(1, "move", 260.5, 260.5);
         p.finger(1, "up", 0, 0);
         return Echo{lines, std::nullopt};
     },
     "there every finger is the one mouse, so a second finger is the first one moved"},
    {"a tap is the left button's click, silent; the keys then echo where it touched, the "
     "keyboard's and those typed behind Other keys (with key events, and, in Chromium, as "
     "Android's keyboards type: text alone)",
     [](PhoneSession& p, BrowserSession&) {
         const WindowPixel tapped = p.finger(0, "down", 150.5, 200.5);
         p.finger(0, "up", 0, 0);
         p.tap("a");
         std::string touch = keyAt('a', tapped), mouse = moved(tapped) + keyAt('a', tapped);
         // The system's keyboard, into the field behind Other keys (a
         // tablet's keyboard gives key events; the mouse's position is
         // the button's where the finger is the mouse).
         const WindowPixel button = p.tapButton("Other keys");
         p.tap("c");
         touch += keyAt('c', tapped);
         mouse += keyAt('c', button);
         if (p.typeAsAPhone("5"))
             touch += keyAt('5', tapped);
         return Echo{touch, mouse};
     }},
};

// Where the finger arrives as touch, the echo of each case; as the mouse,
// the mouse's echo of those that have one.
template <typename Cases>
void runFingerCases(PhoneSession& p, BrowserSession& page, const Cases& cases)
{
    p.settle();
    const char* asMouse = whyTheFingerIsTheMouse(p);
    for (const FingerCase& c : cases) {
        if (asMouse && c.whyNotAsMouse) {
            std::cout << c.name << ": not run on " << p.device().name << " in "
                      << platformName(p.platform()) << " (" << c.whyNotAsMouse << ")\n";
            continue;
        }
        const Echo expected = c.run(p, page);
        const std::string seen = p.settle();
        const std::string& echo = asMouse ? expected.asMouse.value_or("") : expected.asTouch;
        if (seen != echo)
            ADD_FAILURE() << c.name << (asMouse ? std::string(" (") + asMouse + ")" : "") << ": "
                          << expectedSeen(echo, seen);
    }
}

// The buffer at the screen's own pixels: the size the canvas is shown at
// times the screen's ratio (at most maxPixelRatio), never fewer pixels than
// the window has.
void expectTheBuffer(PhoneSession& p)
{
    const Shown s = p.shown();
    const double ratio = std::min(s.ratio, maxPixelRatio);
    const int width = std::max(oracle::windowWidth, int(std::lround(s.width * ratio)));
    const int height = std::max(oracle::windowHeight, int(std::lround(s.height * ratio)));
    EXPECT_EQ(std::to_string(s.bufferWidth) + " x " + std::to_string(s.bufferHeight),
              std::to_string(width) + " x " + std::to_string(height))
        << "the drawing buffer of a canvas shown at " << s.width << " x " << s.height
        << " CSS pixels, at a ratio of " << s.ratio;
    EXPECT_EQ(s.ratio, p.device().scale) << "the screen's ratio";
}

// The keys' buttons, one for each key the oracle says acts (each named by
// its key for screen readers, a fingertip's size), and Other keys.
void expectTheKeysButtons(BrowserSession& page)
{
    const std::string listed = page.evaluate(R"([...document.querySelectorAll('#keys button')]
        .map((b) => {
            const r = b.getBoundingClientRect();
            return b.textContent + '\t' + (b.getAttribute('aria-label') ?? b.textContent) + '\t' +
                (r.width >= 44 && r.height >= 44 ? 'fingertip' : 'smaller') + '\n';
        }).join(''))");
    std::vector<std::string> buttons;
    for (std::size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string row = listed.substr(at, end - at);
        const std::string key = row.substr(0, row.find('\t'));
        buttons.push_back(key);
        std::string named = key;
        named.append("\t").append(key).append("\tfingertip");
        EXPECT_EQ(row, named) << "the button " << key
                              << ": named by its key, 44 x 44 CSS pixels or more";
    }
    std::vector<std::string> expected = screenKeys();
    expected.emplace_back("Other keys");
    for (const std::string& key : expected)
        if (std::find(buttons.begin(), buttons.end(), key) == buttons.end())
            ADD_FAILURE() << "the page has no button for " << key
                          << ", which the oracle says acts (the page's list of keys: "
                             "web/shell.html's colourLetters and screenKeys)";
    for (const std::string& key : buttons)
        if (std::find(expected.begin(), expected.end(), key) == expected.end())
            ADD_FAILURE() << "the page has a button for " << key
                          << ", which the oracle names no action for";
}

// On a touch screen the whole picture, every key's button and the last
// echo line in view at once, unscrolled, that line the console's own; the
// picture as large as the screen would let it be alone (on every screen
// of the table the keys and the echo find room beside or under it); and
// words for a finger: tap, not click.
void expectAllInView(PhoneSession& p, BrowserSession& page)
{
    EXPECT_EQ(page.evaluate("[/\\bclick/i.test(document.body.innerText), "
                            "/\\bTap the picture\\b/.test(document.body.innerText)].join()"),
              "false,true")
        << "the page's words on a touch screen: no click, a tap";
    EXPECT_EQ(page.evaluate(R"((() => {
        const inView = (e) => {
            const r = e.getBoundingClientRect();
            return r.width > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight + 0.5 &&
                r.right <= innerWidth + 0.5;
        };
        const out = [];
        if (scrollX || scrollY)
            out.push('scrolled to ' + scrollX + ', ' + scrollY);
        if (!inView(document.getElementById('canvas')))
            out.push('the picture');
        for (const b of document.querySelectorAll('#keys button'))
            if (!inView(b))
                out.push('the button ' + b.textContent);
        const last = document.getElementById('last-echo').lastElementChild;
        const logged = document.getElementById('console').lastElementChild;
        if (!last || !inView(last))
            out.push('the last echo line');
        else if (!logged || last.textContent !== logged.textContent)
            out.push('the last echo line as the console has it');
        return out.length ? 'not in view: ' + out.join(', ') : 'in view';
    })())"),
              "in view");
    const Shown c = p.shown();
    EXPECT_NEAR(c.width,
                std::min(double(c.viewportWidth),
                         c.viewportHeight * double(oracle::windowWidth) / oracle::windowHeight),
                1.5)
        << "the picture's width in a viewport of " << c.viewportWidth << " x " << c.viewportHeight;
}

// Without a touch screen, a narrow page fits the screen: the canvas as
// large as the screen lets it be (its width upright, its height on its
// side), nothing wider than the screen, so that the browser zooms nothing
// out; the header above it and the console below. A wide one shows the
// canvas at the window's size, one CSS pixel a window pixel.
void expectItFits(PhoneSession& p, BrowserSession& page)
{
    const Shown c = p.shown();
    if (c.viewportWidth >= 1000) {
        EXPECT_EQ(c.width, oracle::windowWidth);
        EXPECT_EQ(c.height, oracle::windowHeight);
        return;
    }
    EXPECT_NEAR(c.width,
                std::min(double(c.viewportWidth),
                         c.viewportHeight * double(oracle::windowWidth) / oracle::windowHeight),
                1.0)
        << "in a viewport of " << c.viewportWidth << " x " << c.viewportHeight;
    EXPECT_NEAR(c.height, c.width * oracle::windowHeight / oracle::windowWidth, 0.5);
    EXPECT_EQ(page.evaluate("[document.documentElement.scrollWidth <= innerWidth, "
                            "visualViewport.scale].join()"),
              "true,1");
    EXPECT_EQ(page.evaluate(R"((() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        return [box('header').bottom <= box('canvas').top + 0.5,
                box('#console').top >= box('canvas').bottom].join();
    })())"),
              "true,true");
}

// The drawing in the buffer as the window's pixels: the model's pixels
// (those not of the background), the box around them, and how many of
// them are the outline's, whose bands are one window pixel across.
struct Drawing {
    int model = 0, outline = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

std::ostream& operator<<(std::ostream& out, const Drawing& d)
{
    return out << d.model << " model pixels, " << d.outline << " of them the outline's, from ("
               << d.left << ", " << d.top << ") to (" << d.right << ", " << d.bottom << ")";
}

Drawing drawingOf(const std::vector<Rgb>& frame, const Rgb& background)
{
    const Rgb outline = rgb(oracle::outline.r, oracle::outline.g, oracle::outline.b);
    Drawing d{0, 0, oracle::windowWidth, oracle::windowHeight, -1, -1};
    if (frame.size() != std::size_t(oracle::windowWidth) * oracle::windowHeight)
        return d;
    for (int y = 0; y < oracle::windowHeight; ++y)
        for (int x = 0; x < oracle::windowWidth; ++x) {
            const Rgb& c = frame.at(std::size_t(y) * oracle::windowWidth + std::size_t(x));
            if (near(c, background, 2))
                continue;
            ++d.model;
            d.outline += near(c, outline, 3);
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

Drawing drawingIn(PhoneSession& p, const Rgb& background)
{
    return drawingOf(p.pixels(0, 0, oracle::windowWidth, oracle::windowHeight), background);
}

// The Linux build's first frame: the model at its widest. As it turns
// about the vertical axis it stays inside that frame's box, and keeps its
// lowest row (its highest moves by up to 15 rows, measured over a turn).
const Drawing& nativeDrawing()
{
    static const Drawing d = drawingOf(nativeFrame(0), rgb(1, 1, 1));
    return d;
}

// The picture: each corner the background, the model on it in its fill
// and outline colours.
void expectTheModelOn(PhoneSession& p, const Rgb& background)
{
    for (auto [x, y] : {std::pair{2, 2}, {597, 2}, {2, 557}, {597, 557}})
        if (!p.waitForPixel(x, y, background))
            ADD_FAILURE() << "the background at (" << x << ", " << y << "): expected " << background
                          << ", seen " << p.pixel(x, y) << keptPicture(p, "background");
    const Drawing d = drawingIn(p, background), &native = nativeDrawing();
    EXPECT_TRUE(d.model > 5000 && d.outline > 200)
        << "the model: expected more than 5,000 pixels, more than 200 of them the outline's, "
           "seen "
        << d << keptPicture(p, "model");
    EXPECT_TRUE(d.left >= native.left - 10 && d.right <= native.right + 10 &&
                std::abs(d.top - native.top) <= 20 && std::abs(d.bottom - native.bottom) <= 5)
        << "the model where the window has it, as the Linux build's first frame has it "
           "(across, within 10 pixels of its box; its bottom row within 5, its top within 20): "
           "expected "
        << native << ", seen " << d << keptPicture(p, "model");
}

// The same frame drawn again on another screen (the viewer's frames held
// across the turn) is the same picture in the window's pixels, only at
// another scale: its model where it was, as large, and its outline as
// thick on the screen.
void expectTheSameDrawing(const Drawing& before, const Drawing& after, const std::string& turn)
{
    const double share = after.model && before.outline ? (double(after.outline) / after.model) /
                                                             (double(before.outline) / before.model)
                                                       : 0;
    const bool same =
        std::abs(after.left - before.left) <= 3 && std::abs(after.top - before.top) <= 3 &&
        std::abs(after.right - before.right) <= 3 && std::abs(after.bottom - before.bottom) <= 3 &&
        std::abs(after.model - before.model) <= before.model / 20 && share > 0.8 && share < 1.25;
    EXPECT_TRUE(same) << turn << ": expected the same drawing (its box within 3 pixels, its "
                      << "model within 5 %, the outline's share within a fifth), seen " << before
                      << ", then " << after;
}

// What every screen is held to: the buffer at the screen's pixels, the
// keys' buttons, the page laid out for the screen, the picture on its
// background, a drag to the window's corners, and nothing for axe-core.
void expectTheScreen(PhoneSession& p, BrowserSession& page, const Rgb& background)
{
    SCOPED_TRACE(p.device().name);
    expectTheBuffer(p);
    expectTheKeysButtons(page);
    if (p.keysShownAtStart())
        expectAllInView(p, page);
    else
        expectItFits(p, page);
    expectTheModelOn(p, background);
    runFingerCases(p, page, std::vector<FingerCase>{dragCase});
    EXPECT_EQ(page.axe(), "");
}

// A screen reader hears each echo line once: in the console, and not
// again from the last lines by the picture.
void expectEachLineHeardOnce(BrowserSession& page)
{
    const std::string lines = page.evaluate(
        "[...document.getElementById('console').children].map((e) => e.textContent).join('\\n')");
    const std::string last = lines.substr(lines.rfind('\n') + 1);
    auto times = [&last](const std::string& text) {
        int n = 0;
        for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
            end = std::min(text.find('\n', at), text.size());
            n += text.compare(at, end - at, last) == 0;
        }
        return n;
    };
    EXPECT_EQ(times(page.heard()), times(lines))
        << "how often a screen reader hears \"" << last << "\", against the console's lines";
}

// The echo cases of the keys that have a button on the screen.
std::vector<Case> onTheScreen(std::vector<Case> cases)
{
    const auto& keys = screenKeys();
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [&keys](const Case& c) {
                                   return std::find(keys.begin(), keys.end(), c.name) == keys.end();
                               }),
                cases.end());
    return cases;
}

// The canvas's key events from here on, as the page saw them: "TIME TYPE
// REPEAT" a line, TIME in ms.
const char* const recordKeys = R"((() => {
    window.__keys = [];
    for (const type of ['keydown', 'keyup'])
        document.getElementById('canvas').addEventListener(type, (e) => {
            window.__keys.push(e.timeStamp + ' ' + type + ' ' + e.repeat);
        });
    return 'recording';
})())";

// A key's button held repeats as a held key does, so that F1's switch of
// the repeats shows: after half a second, then 20 times a second, and not
// once after the finger lifts. F1 held with repeats on switches them off
// (and its repeats are dropped); held with them off, it switches them on
// and its first repeat off again. Another key pressed meanwhile ends the
// repeats, as a keyboard repeats only the key pressed last.
void expectHeldButtonsRepeat(PhoneSession& p, BrowserSession& page)
{
    p.settle();
    page.evaluate(recordKeys);
    auto hold = [&p](const char* key, int ms) {
        p.press(key);
        timing::pause(ms);
        p.release(key);
        // No other key for a while: a repeat left over from the button
        // would show.
        timing::pause(300);
        return p.settle();
    };
    EXPECT_EQ(hold("F1", 1000), oracle::repeatsDisabled);
    // The page's own times: from the press, the first repeat and the rest
    // up to the lift, and none after it (until the settle's marker key).
    double down = -1, up = -1, first = -1, last = -1;
    int repeats = 0, afterTheLift = 0;
    const std::string keys = page.evaluate("window.__keys.join('\\n')");
    for (std::size_t at = 0, end = 0; at < keys.size(); at = end + 1) {
        end = std::min(keys.find('\n', at), keys.size());
        const std::string line = keys.substr(at, end - at);
        const double time = std::atof(line.c_str());
        if (up >= 0) {
            afterTheLift += line.find("keydown true") != std::string::npos;
        } else if (line.find("keydown false") != std::string::npos && down < 0) {
            down = time;
        } else if (line.find("keydown true") != std::string::npos) {
            first = first < 0 ? time : first;
            last = time;
            ++repeats;
        } else if (line.find("keyup") != std::string::npos && down >= 0) {
            up = time;
        }
    }
    EXPECT_TRUE(down >= 0 && up > down && repeats >= 2) << "F1's key events: " << keys;
    if (repeats >= 2) {
        EXPECT_NEAR(first - down, 500, 150) << "the first repeat after the press, in ms";
        EXPECT_NEAR((last - first) / (repeats - 1), 50, 15) << "the time between repeats, in ms";
        EXPECT_NEAR(repeats, (up - down - 500) / 50, 3)
            << "repeats in the " << up - down << " ms F1 was held";
    }
    EXPECT_EQ(afterTheLift, 0) << "repeats after the finger lifted";
    EXPECT_EQ(hold("F1", 1200), std::string(oracle::repeatsEnabled) + oracle::repeatsDisabled);
    p.press("F1");
    EXPECT_EQ(p.settle(), oracle::repeatsEnabled);  // a marker key pressed while F1 is held
    timing::pause(1000);
    p.release("F1");
    EXPECT_EQ(p.settle(), "");
}

// Where the browser lets no page fill the screen (Safari on an iPhone),
// F11 still echoes, and the page says why nothing changed.
void expectF11SaysWhyWithoutAFullScreen(PhoneSession& p, BrowserSession& page)
{
    const Shown before = p.shown();
    p.settle();
    p.tap(oracle::fullScreenKey.keysym);
    EXPECT_EQ(p.settle(), oracle::fullScreenKey.line);
    // The page asks for the full screen at its next pass, after the echo.
    const char* const note = "document.getElementById('keys-note').textContent";
    EXPECT_TRUE(page.waitFor(note, "F11 leaves the page as it is: this browser lets no page fill "
                                   "the screen (it has no Fullscreen API, as on an iPhone)."))
        << "the keys' note: \"" << page.evaluate(note) << '"';
    EXPECT_EQ(page.evaluate("String(document.fullscreenElement)"), "null");
    EXPECT_EQ(p.shown().width, before.width);
}

// The colour a row of screens leaves the background in, its own for each
// row, never the white it starts with.
const oracle::ColourLetter& colourOfRow(std::size_t row)
{
    std::vector<const oracle::ColourLetter*> colours;
    for (const oracle::ColourLetter& l : oracle::colourLetters())
        if (!near(rgb(l.colour.r, l.colour.g, l.colour.b), rgb(1, 1, 1), 0))
            colours.push_back(&l);
    return *colours.at(row % colours.size());
}

// One browser for each engine (and one more where a row needs another
// start), the page opened again on the first screen of each row and
// turned to the others, and once more where the browser has no full
// screen for a page.
using Phones = InEachEngine;

TEST_P(Phones, EachScreenShowsThePictureSharpTheKeysAndTheEchoAndAFingerIsTheMouse)
{
    const Platform engine = GetParam();
    const std::vector<Row> rows = screensIn(engine);
    std::optional<BrowserSession> page;
    const Rgb white = rgb(1, 1, 1);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Device& first = rows[row].screens.front();
        // A browser of its own where the row's screen needs another start.
        if (row == 0 || rows[row].screenScale != rows[row - 1].screenScale) {
            page.reset();
            page.emplace(engine,
                         PageOptions().withTouchScreen().withScreenScale(rows[row].screenScale));
            ASSERT_EQ(page->failure(), "") << first.name;
        }
        PhoneSession phone(*page, first);
        ASSERT_EQ(phone.failure(), "") << first.name;
        const char* noTouch = first.touch ? whyThereIsNoTouchScreen(engine) : "a laptop's screen";
        EXPECT_EQ(phone.keysShownAtStart(), noTouch == nullptr)
            << first.name << ": " << (noTouch ? noTouch : "a touch screen");
        expectTheScreen(phone, *page, white);
        if (row == 0) {
            // What does not depend on the screen, on the first one.
            SCOPED_TRACE(first.name);
            expectModelOnEachBackground(phone);
            runFingerCases(phone, *page, fingerCases);
            EXPECT_EQ(phone.touchArrives(), whyTheFingerIsTheMouse(phone) == nullptr);
            runCases(phone, onTheScreen(actionLetterCases()));
            expectHeldButtonsRepeat(phone, *page);
            // Only Chromium gives its accessibility tree from outside.
            if (engine == Platform::Chromium)
                expectEachLineHeardOnce(*page);
        }
        // Each turn keeps what the viewer was told before it.
        const oracle::ColourLetter& colour = colourOfRow(row);
        const Rgb background = rgb(colour.colour.r, colour.colour.g, colour.colour.b);
        phone.tapButton(std::string(1, colour.letter));
        EXPECT_TRUE(phone.waitForPixel(2, 2, background))
            << first.name << ": the background after " << colour.letter;
        const std::vector<Device>& screens = rows[row].screens;
        for (std::size_t next = 1; next < screens.size(); ++next) {
            const std::string turn =
                std::string(screens[next - 1].name) + " to " + screens[next].name;
            phone.frames(PhoneSession::Frames::hold);
            const Drawing before = drawingIn(phone, background);
            phone.turn(screens[next]);
            phone.frames(PhoneSession::Frames::once);
            const Drawing after = drawingIn(phone, background);
            phone.frames(PhoneSession::Frames::run);
            expectTheSameDrawing(before, after, turn);
            expectTheScreen(phone, *page, background);
        }
        EXPECT_EQ(page->errors(), "");
    }
    SCOPED_TRACE("no full screen for a page");
    PhoneSession phone(*page, rows.back().screens.front(),
                       PageOptions().withScript("noFullscreen"));
    ASSERT_EQ(phone.failure(), "");
    expectF11SaysWhyWithoutAFullScreen(phone, *page);
    EXPECT_EQ(page->errorPanel(), "");
}
IN_EACH_ENGINE(Phones);

}  // namespace
