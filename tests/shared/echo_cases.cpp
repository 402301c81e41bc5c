// SPDX-License-Identifier: MIT
// The echo cases both builds are held to, and the checks they share.
#include "shared_cases.h"

#include <string>
#include <utility>

#include "support/timing.h"

namespace {

using namespace std::string_literals;

auto tap(const char* key)
{
    return [key](CaseInput& v) { v.tap(key); };
}

// Holds the modifiers, taps the key, lets the modifiers go.
auto chord(const std::vector<const char*>& modifiers, const char* key)
{
    return [modifiers, key](CaseInput& v) {
        for (const char* m : modifiers)
            v.press(m);
        v.tap(key);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            v.release(*m);
    };
}

const std::string at = " at position : (120,45)\n";

// Windows reads Ctrl and Alt held together as AltGr, and AltGr with these
// keys types nothing, so the toolkit has no character to report.
const char* const altGr = "Ctrl+Alt is AltGr on Windows, which types nothing with this key";

}  // namespace

void runCases(CaseInput& viewer, const std::vector<Case>& cases, Platform platform)
{
    for (const Case& c : cases) {
        const bool windows = platform == Platform::Windows && c.windowsEcho;
        const bool web = platform == Platform::Web && c.webEcho;
        SCOPED_TRACE(windows ? c.name + " (on Windows: "s + c.windowsWhy + ")"
                     : web   ? c.name + " (in the browser: "s + c.webWhy + ")"
                             : c.name);
        c.input(viewer);
        EXPECT_EQ(viewer.settle(), windows ? *c.windowsEcho : web ? *c.webEcho : c.echo);
    }
}

std::vector<Case> characterKeyCases()
{
    return {
        {"letter", tap("a"), "Pressed key : a" + at},
        {"digit", tap("7"), "Pressed key : 7" + at},
        {"punctuation", tap("comma"), "Pressed key : ," + at},
        {"upper case, Shift let go last", chord({"Shift_L"}, "q"),
         "Pressed key : Q" + at + "Shift Held\n"},
        {"Ctrl with a letter is a control byte", chord({"Control_L"}, "a"),
         "Pressed key : \x01" + at + "Ctrl Held\n"},
        {"Ctrl with j breaks the line", chord({"Control_L"}, "j"),
         "Pressed key : \n" + at + "Ctrl Held\n"},
        {"Alt with a letter", chord({"Alt_L"}, "a"), "Pressed key : a" + at + "Alt Held\n"},
        {"Shift and Ctrl: no modifier line", chord({"Shift_L", "Control_L"}, "a"),
         "Pressed key : \x01" + at},
        {"Shift, Ctrl and Alt: no modifier line", chord({"Shift_L", "Control_L", "Alt_L"}, "c"),
         "Pressed key : \x03" + at, "", altGr},
        {"Backspace", tap("BackSpace"), "Pressed Backspace\n"},
        {"Tab", tap("Tab"), "Pressed Tab\n"},
        {"Enter", tap("Return"), "Pressed Enter\n"},
        {"Delete", tap("Delete"), "Pressed Delete\n"},
        {"Enter with Ctrl", chord({"Control_L"}, "Return"), "Pressed Enter\nCtrl Held\n",
         "Pressed key : \n" + at + "Ctrl Held\n", "Windows types Ctrl+Enter as a line feed"},
        {"Backspace with Ctrl and Alt", chord({"Control_L", "Alt_L"}, "BackSpace"),
         "Pressed Backspace\n", "", altGr},
        {"modifiers alone",
         [](CaseInput& v) {
             for (const char* m : {"Shift_L", "Control_L", "Alt_L", "Shift_R", "Control_R"})
                 v.tap(m);
         },
         ""},
    };
}

std::vector<Case> positionCases()
{
    // The toolkit on Windows learns where the pointer is only from moves
    // over the window, so outside it the last position inside stays.
    const char* const lastInside = "the pointer is known there only while it is over the window";
    return {
        {"top-left corner",
         [](CaseInput& v) {
             v.pointer(0, 0);
             v.settle();
             v.tap("a");
         },
         "Pressed key : a at position : (0,0)\n"},
        {"left of and below the window",
         [](CaseInput& v) {
             v.pointer(-15, 600);
             v.tap("a");
         },
         "Pressed key : a at position : (-15,600)\n", "Pressed key : a at position : (0,0)\n",
         lastInside},
        {"above and right of the window",
         [](CaseInput& v) {
             v.pointer(650, -120);
             v.tap("a");
         },
         "Pressed key : a at position : (650,-120)\n", "Pressed key : a at position : (0,0)\n",
         lastInside},
    };
}

std::vector<Case> actionLetterCases()
{
    std::vector<Case> cases;
    for (const char* letter : {"b", "g", "h", "i", "o", "p", "s", "u", "w", "y"}) {
        std::string lifted = "`"s + letter + "' key lifted\n";
        cases.push_back({letter,
                         [letter](CaseInput& v) {
                             v.tap(letter);
                             v.tap(letter);
                         },
                         lifted + lifted});
    }
    cases.push_back(
        {"Alt held: the release still acts", chord({"Alt_L"}, "g"), "Alt Held\n`g' key lifted\n"});
    cases.push_back({"Shift held through the release", chord({"Shift_L"}, "b"),
                     "Pressed key : B" + at + "Shift Held\n"});
    cases.push_back({"Shift let go before the release",
                     [](CaseInput& v) {
                         v.press("Shift_L");
                         v.press("b");
                         v.release("Shift_L");
                         v.release("b");
                     },
                     "Pressed key : B" + at + "Shift Held\n`b' key lifted\n"});
    cases.push_back({"other letters are silent on release", tap("c"), "Pressed key : c" + at});
    cases.push_back({"and so are digits", tap("5"), "Pressed key : 5" + at});
    return cases;
}

std::vector<Case> specialKeyCases()
{
    std::vector<Case> cases{
        // Handled one at a time: with repeats suppressed, a second tap that
        // comes before the viewer has seen the first release counts as a
        // repeat.
        {"F1 switches repeats off", tap("F1"), "Repeats disabled\n"},
        {"F1 switches them on again", tap("F1"), "Repeats enabled\n"},
    };
    for (const char* key : {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12"})
        cases.push_back({key, tap(key), "Pressed "s + key + "\n"});
    cases.insert(cases.end(),
                 {
                     {"Left", tap("Left"), "Pressed Left\n"},
                     {"Up", tap("Up"), "Pressed Up\n"},
                     {"Right", tap("Right"), "Pressed Right\n"},
                     {"Down", tap("Down"), "Pressed Down\n"},
                     {"Page Up", tap("Prior"), "Pressed Page Up\n"},
                     {"Page Down", tap("Next"), "Pressed Page Down\n"},
                     {"Home", tap("Home"), "Pressed Home\n"},
                     {"End", tap("End"), "Pressed END\n"},
                     {"F2 with Shift: modifiers are not looked at", chord({"Shift_L"}, "F2"),
                      "Pressed F2\n"},
                     {"Insert with Ctrl and Alt", chord({"Control_L", "Alt_L"}, "Insert"),
                      "Pressed Insert with only Ctrl and Alt\n"},
                     {"Insert alone", tap("Insert"), ""},
                     {"Insert with Shift", chord({"Shift_L"}, "Insert"), ""},
                     {"Insert with Ctrl", chord({"Control_L"}, "Insert"), ""},
                     {"Insert with Alt", chord({"Alt_L"}, "Insert"), ""},
                     {"Insert with Shift and Ctrl", chord({"Shift_L", "Control_L"}, "Insert"), ""},
                     {"Insert with Shift and Alt", chord({"Shift_L", "Alt_L"}, "Insert"), ""},
                     {"Insert with Shift, Ctrl and Alt",
                      chord({"Shift_L", "Control_L", "Alt_L"}, "Insert"), ""},
                 });
    return cases;
}

std::vector<Case> mouseCases()
{
    return {
        {"free moves",
         [](CaseInput& v) {
             v.pointer(130, 50);
             v.pointer(131, 52);
             v.pointer(0, 559);
         },
         "Mouse moved at (130, 50)\nMouse moved at (131, 52)\nMouse moved at (0, 559)\n"},
        {"right press and lift in place",
         [](CaseInput& v) {
             v.pointer(12, 34);
             v.buttonDown(3);
             v.buttonUp(3);
         },
         "Mouse moved at (12, 34)\nRight button pressed\nRight button lifted at (12, 34)\n"},
        {"right drag ending outside the window",
         [](CaseInput& v) {
             v.pointer(20, 30);
             v.buttonDown(3);
             v.pointer(-40, 200);
             v.pointer(-41, 700);
             v.buttonUp(3);
         },
         "Mouse moved at (20, 30)\nRight button pressed\nRight button lifted at (-41, 700)\n"},
        {"left drag: press and release silent",
         [](CaseInput& v) {
             v.pointer(100, 100);
             v.buttonDown(1);
             v.pointer(110, 100);
             v.pointer(120, 105);
             v.pointer(-5, 600);
             v.buttonUp(1);
             v.pointer(140, 110);
         },
         "Mouse moved at (100, 100)\n"
         "Mouse dragged with left button at (110, 100)\n"
         "Mouse dragged with left button at (120, 105)\n"
         "Mouse dragged with left button at (-5, 600)\n"
         "Mouse moved at (140, 110)\n"},
        {"middle button is silent",
         [](CaseInput& v) {
             v.buttonDown(2);
             v.pointer(150, 120);
             v.buttonUp(2);
         },
         ""},
        {"wheel is silent",
         [](CaseInput& v) {
             v.buttonDown(4);
             v.buttonUp(4);
             v.buttonDown(5);
             v.buttonUp(5);
         },
         ""},
    };
}

void expectModelOnEachBackground(ViewerSession& viewer)
{
    for (auto [x, y] : {std::pair{2, 2}, {597, 2}, {2, 557}, {597, 557}})
        EXPECT_TRUE(near(viewer.pixel(x, y), rgb(1, 1, 1)))
            << "at (" << x << ", " << y << "): expected " << rgb(1, 1, 1) << ", observed "
            << viewer.pixel(x, y);

    // The model turns: its colours, wherever it is now.
    const Rgb fill = rgb(0.97, 0.83, 0.7), outline = rgb(0.92, 0.78, 0.6);
    EXPECT_GT(viewer.count(fill), 5000) << "pixels in the fill colour " << fill;
    EXPECT_GT(viewer.count(outline), 200) << "pixels in the outline colour " << outline;

    viewer.focus();
    viewer.pointer(590, 550);
    const struct {
        const char* letter;
        Rgb background;
    } letters[] = {{"b", rgb(0.71, 1, 0.89)}, {"g", rgb(0, 1, 0.3)},    {"h", rgb(0, 0, 0)},
                   {"i", rgb(1, 0.78, 0.78)}, {"o", rgb(1, 0.4, 0.04)}, {"p", rgb(0.89, 0, 1)},
                   {"u", rgb(0.5, 0.5, 0.5)}, {"y", rgb(1, 1, 0)},      {"w", rgb(1, 1, 1)}};
    for (const auto& l : letters) {
        viewer.tap(l.letter);
        EXPECT_TRUE(viewer.waitForPixel(2, 2, l.background))
            << "after " << l.letter << ": expected " << l.background << ", observed "
            << viewer.pixel(2, 2);
    }
}

// Lost echoes must not stop the viewer: it keeps handling keys (the
// background still changes) and Escape still ends it normally.
void expectRunsOnWithoutItsConsole(ViewerSession& viewer, int moves)
{
    viewer.focus();
    viewer.pointer(30, 30);
    for (const char* key : {"a", "F2", "Return", "a", "b"})
        viewer.tap(key);
    for (int i = 0; i < moves; ++i)
        viewer.pointer(31 + i, 30);
    viewer.tap("h");
    EXPECT_TRUE(viewer.waitForPixel(2, 2, rgb(0, 0, 0)))
        << "background after h: expected " << rgb(0, 0, 0) << ", observed " << viewer.pixel(2, 2);
    EXPECT_EQ(viewer.waitForExit(0), -1) << "the viewer ended early";
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

// Escape, even with Shift held, writes nothing and ends the viewer with
// status 0.
void expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(ViewerSession& viewer, int x, int y)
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
    auto timesWhileHeld = [&](const char* key, const std::string& line) {
        const std::string out = holdFor700Ms(key);
        int n = 0;
        for (std::size_t i = out.find(line); i != std::string::npos; i = out.find(line, i + 1))
            ++n;
        return std::pair{n, out};
    };
    const std::string letter =
        "Pressed key : a at position : (" + std::to_string(x) + "," + std::to_string(y) + ")\n";
    auto [letters, out1] = timesWhileHeld("a", letter);
    EXPECT_GE(letters, 3) << out1;
    auto [arrows, out2] = timesWhileHeld("Left", "Pressed Left\n");
    EXPECT_GE(arrows, 3) << out2;

    viewer.tap("F1");
    EXPECT_EQ(viewer.settle(), "Repeats disabled\n");
    auto [once, out3] = timesWhileHeld("a", letter);
    EXPECT_EQ(once, 1) << out3;
    auto [arrow, out4] = timesWhileHeld("Left", "Pressed Left\n");
    EXPECT_EQ(arrow, 1) << out4;

    // Held F1 with repeats off: it switches them on, its first repeat
    // switches them off again, and the later repeats are dropped.
    EXPECT_EQ(holdFor700Ms("F1"), "Repeats enabled\nRepeats disabled\n");
}

void expectEscapeEndsItSilently(ViewerSession& viewer)
{
    viewer.focus();
    viewer.pointer(10, 10);
    viewer.settle();
    viewer.press("Shift_L");
    viewer.tap("Escape");
    viewer.release("Shift_L");
    EXPECT_EQ(viewer.drain(), "");
    EXPECT_TRUE(endsWithStatusZero(viewer));
}

void expectF11CoversTheScreenAndComesBack(ViewerSession& viewer, const Geometry& opened)
{
    EXPECT_EQ(opened.width, 600);
    EXPECT_EQ(opened.height, 560);
    viewer.focus();
    viewer.pointer(50, 50);
    viewer.settle();

    viewer.tap("F11");
    EXPECT_EQ(viewer.settle(), "Pressed F11\n");
    const Geometry screen{0, 0, viewer.screenWidth(), viewer.screenHeight()};
    EXPECT_TRUE(viewer.waitForGeometry(screen)) << "full screen: " << show(viewer.geometry());
    // The whole screen is drawn: the clear colour reaches the far corner.
    EXPECT_TRUE(viewer.waitForPixel(screen.width - 2, screen.height - 2, rgb(1, 1, 1)));

    viewer.focus();
    viewer.tap("F11");
    EXPECT_EQ(viewer.settle(), "Pressed F11\n");
    EXPECT_TRUE(viewer.waitForGeometry(opened)) << "back: " << show(viewer.geometry());
}
