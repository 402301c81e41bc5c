// SPDX-License-Identifier: MIT
// The page on phones and tablets, in each engine as far as it gives them:
// Chromium's device emulation with real touch input (DevTools'
// Input.dispatchTouchEvent), Firefox's viewport at a phone's size with
// WebDriver BiDi's touch actions, WebKitGTK's window at that size with its
// driver's touch actions. One browser for each engine, the page opened
// again on each device. The echo is held byte for byte, in the window's
// pixels however large the page shows the canvas, and the picture is read
// where the screen shows each window pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "browser/browser_session.h"
#include "phone_session.h"
#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "support/oracle.h"
#include "support/timing.h"

void PrintTo(Platform p, std::ostream* out);

namespace {

// The devices each engine is tried on. Chromium emulates each; Firefox and
// WebKitGTK emulate none, and show the page at the first one's size as far
// as they can (MiniBrowser's window is at least 447 pixels wide).
std::vector<Device> devicesIn(Platform engine)
{
    if (engine == Platform::Chromium)
        return phonesAndTablets();
    return {phonesAndTablets().front()};
}

// Where the engine's finger arrives as touch; where it does not, why.
const char* whyTheFingerIsTheMouse(Platform engine)
{
    return engine == Platform::WebKit
               ? "WebKitGTK's driver hands its touch actions to the page as the mouse (measured): "
                 "the finger hovers to where it goes down, and a long press is the left button held"
               : nullptr;
}

// Where the engine's page finds a touch screen, and so shows its keys at
// once; where it does not, why.
const char* whyTheKeysStartHidden(Platform engine)
{
    switch (engine) {
    case Platform::Firefox:
        return "Firefox over BiDi emulates no touch screen: no coarse pointer, no touch points";
    case Platform::WebKit: return "WebKitGTK on a desktop has no touch screen";
    default: return nullptr;
    }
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
    std::function<Echo(PhoneSession&)> run;
    const char* whyNotAsMouse = nullptr;  // where asMouse is left out
};

const FingerCase fingerCases[] = {
    {"a finger dragged is the left button: drag lines to the last pixel of each edge and beyond "
     "the picture, the press and the lift silent",
     [](PhoneSession& p) {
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
     }},
    {"a long press is the right button, pressed once the press is taken, lifted where the finger "
     "lifts; moving a little first still counts as still",
     [](PhoneSession& p) {
         const WindowPixel start = p.finger(0, "down", 12.5, 34.5);
         // Under the 8 CSS pixels a finger may move and still be still.
         const WindowPixel wobble = p.finger(0, "move", 16.5, 37.5);
         if (p.touchArrives() && !p.waitForLongPress())
             ADD_FAILURE() << "no right button within 5 s of the long press";
         if (!p.touchArrives())
             timing::pause(700);
         const auto [x, y] = beyond(p);
         const WindowPixel lifted = p.finger(0, "move", x, y);
         p.finger(0, "up", 0, 0);
         return Echo{oracle::rightPressedLine() + oracle::rightLiftedLine(lifted.x, lifted.y),
                     moved(start) + dragged(wobble) + dragged(lifted)};
     }},
    {"a second finger changes nothing: no line of its own, no long press, the first one's drag "
     "goes on",
     [](PhoneSession& p) {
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
     [](PhoneSession& p) {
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
void runFingerCases(PhoneSession& p)
{
    p.settle();
    const char* asMouse = whyTheFingerIsTheMouse(p.platform());
    for (const FingerCase& c : fingerCases) {
        if (asMouse && c.whyNotAsMouse) {
            std::cout << c.name << ": not run in " << platformName(p.platform()) << " ("
                      << c.whyNotAsMouse << ")\n";
            continue;
        }
        const Echo expected = c.run(p);
        const std::string seen = p.settle();
        const std::string& echo = asMouse ? expected.asMouse.value_or("") : expected.asTouch;
        if (seen != echo)
            ADD_FAILURE() << c.name << (asMouse ? std::string(" (") + asMouse + ")" : "") << ": "
                          << expectedSeen(echo, seen);
    }
}

// The page fits the screen: the canvas as large as the screen lets it be
// (its width upright, its height on its side), drawn at the window's size;
// nothing wider than the screen, so that the browser zooms nothing out;
// the header above it and the console below; the keys on the screen, each
// named by its key and a fingertip's size.
void expectItFits(PhoneSession& p, BrowserSession& page)
{
    const Shown c = p.shown();
    const double largest =
        std::min(double(c.viewportWidth),
                 c.viewportHeight * double(oracle::windowWidth) / oracle::windowHeight);
    EXPECT_NEAR(c.width, largest, 1.0)
        << "in a viewport of " << c.viewportWidth << " x " << c.viewportHeight;
    EXPECT_NEAR(c.height, c.width * oracle::windowHeight / oracle::windowWidth, 0.5);
    EXPECT_EQ(page.evaluate("[canvas.width, canvas.height].join()"),
              std::to_string(oracle::windowWidth) + "," + std::to_string(oracle::windowHeight));
    EXPECT_EQ(page.evaluate("[document.documentElement.scrollWidth <= innerWidth, "
                            "visualViewport.scale].join()"),
              "true,1");
    EXPECT_EQ(page.evaluate(R"((() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        return [box('header').bottom <= box('canvas').top + 0.5,
                box('#console').top >= box('canvas').bottom].join();
    })())"),
              "true,true");
    std::string keys;
    for (const std::string& key : screenKeys())
        keys.append(key).append(" named ").append(key).append(", 44 x 44 or more\n");
    keys += "Other keys named Other keys, 44 x 44 or more\n";
    EXPECT_EQ(page.evaluate(R"([...document.querySelectorAll('#keys button')].map((b) => {
        const r = b.getBoundingClientRect();
        return b.textContent + ' named ' + (b.getAttribute('aria-label') ?? b.textContent) +
            (r.width >= 44 && r.height >= 44 ? ', 44 x 44 or more' : ', smaller') + '\n';
    }).join(''))"),
              keys);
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

// A key's button held repeats as a held key does, so that F1's switch of
// the repeats shows: F1 held with repeats on switches them off (and its
// repeats are dropped); held with them off, it switches them on and its
// first repeat off again. Another key pressed meanwhile ends the repeats,
// as a keyboard repeats only the key pressed last.
void expectHeldButtonsRepeat(PhoneSession& p)
{
    p.settle();
    auto hold = [&p](const char* key, int ms) {
        p.press(key);
        timing::pause(ms);
        p.release(key);
        return p.settle();
    };
    EXPECT_EQ(hold("F1", 1200), oracle::repeatsDisabled);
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
    EXPECT_EQ(page.evaluate("document.getElementById('keys-note').textContent"),
              "F11 leaves the page as it is: this browser lets no page fill the screen (it has no "
              "Fullscreen API, as on an iPhone).");
    EXPECT_EQ(page.evaluate("String(document.fullscreenElement)"), "null");
    EXPECT_EQ(p.shown().width, before.width);
}

// One browser for each engine, the page opened again on each of its
// devices, and once more where the browser has no full screen for a page.
class Phones : public ::testing::TestWithParam<Platform> {};

TEST_P(Phones, TheCanvasFitsAFingerIsTheMouseAndTheKeysAreOnTheScreen)
{
    const Platform engine = GetParam();
    BrowserSession page(engine);
    ASSERT_EQ(page.failure(), "");
    const std::vector<Device> devices = devicesIn(engine);
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        PhoneSession phone(page, device);
        ASSERT_EQ(phone.failure(), "");
        EXPECT_EQ(phone.keysShownAtStart(), whyTheKeysStartHidden(engine) == nullptr)
            << (whyTheKeysStartHidden(engine) ? whyTheKeysStartHidden(engine) : "");
        expectItFits(phone, page);
        EXPECT_EQ(page.axe(), "");
        expectModelOnEachBackground(phone);
        runFingerCases(phone);
        EXPECT_EQ(phone.touchArrives(), whyTheFingerIsTheMouse(engine) == nullptr);
        // What does not depend on the screen's size, on the first one.
        if (&device == &devices.front()) {
            runCases(phone, onTheScreen(actionLetterCases()));
            expectHeldButtonsRepeat(phone);
        }
        EXPECT_EQ(page.errors(), "");
    }
    SCOPED_TRACE("no full screen for a page");
    PhoneSession phone(page, devices.front(), PageOptions().withScript("noFullscreen"));
    ASSERT_EQ(phone.failure(), "");
    expectF11SaysWhyWithoutAFullScreen(phone, page);
    EXPECT_EQ(page.errorPanel(), "");
}

std::string engineOf(const ::testing::TestParamInfo<Platform>& info)
{
    return platformName(info.param);
}
INSTANTIATE_TEST_SUITE_P(Engines, Phones, ::testing::ValuesIn(browserEngines()), engineOf);

}  // namespace
