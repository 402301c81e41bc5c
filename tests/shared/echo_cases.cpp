// SPDX-License-Identifier: MIT
// The echo cases every build is held to, and how they are run.
#include "shared/echo_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "support/oracle.h"

namespace {

using namespace std::string_literals;

// The closure keeps the pointer, not the text, so the key name must outlive the case: a string
// literal does, a local string's c_str() would not.
auto tap(const char* key)
{
    return [key](ViewerUnderTest& v) { v.tap(key); };
}

// Holds the modifiers, taps the key, lets the modifiers go.
auto chord(const std::vector<const char*>& modifiers, const char* key)
{
    // Both captures are copies, since the closure runs long after chord() has returned and its
    // argument list is gone.
    return [modifiers, key](ViewerUnderTest& v) {
        for (const char* m : modifiers)
            v.press(m);
        v.tap(key);
        // Let go in reverse, as fingers would: for Shift, Ctrl, Alt the order is Alt, Ctrl, Shift.
        // The key itself is already up by then, so its release is seen with the modifiers still
        // held.
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            v.release(*m);
    };
}

// Must agree with where runCases() rests the pointer. It is put there once per run, not once per
// case, so a case that uses this cannot follow one that moves the pointer in the same list.
const std::string at = " at position : (120,45)\n";

// Case::toolkits, by name.
constexpr bool toolkits = true;

// Windows reads Ctrl and Alt held together as AltGr, and AltGr with these
// keys types nothing, so the toolkit has no character to report.
const Difference altGr{
    {Platform::Windows}, "", "Ctrl+Alt is AltGr there, which types nothing with this key"};

// The first entry that names the platform wins, so the order of `differs` matters where two of
// them name the same one. The result points into the case and is null where the platform behaves
// like the rest.
const Difference* differenceOn(const Case& c, Platform platform)
{
    for (const Difference& d : c.differs)
        if (std::find(d.platforms.begin(), d.platforms.end(), platform) != d.platforms.end())
            return &d;
    return nullptr;
}

}  // namespace

// Feeds the cases to one running viewer, in order, and compares everything written after each
// input with the whole expected echo, so an extra line fails as much as a lost one. Nothing is
// reset in between: pointer position and the F1 setting carry over to the next case. A mismatch is
// recorded without stopping, and the remaining cases still run.
void runCases(ViewerUnderTest& viewer, const std::vector<Case>& cases, const CaseRun& run)
{
    auto settle = [&viewer, &run] {
        return run.markerAtSpace ? viewer.settleAtSpace() : viewer.settle();
    };
    viewer.focus();
    viewer.pointer(120, 45);
    settle();  // the moves into the window
    const Platform platform = viewer.platform();
    for (const Case& c : cases) {
        const Difference* differs = differenceOn(c, platform);
        // Left out before any input is made, so that the key cannot disturb the session the later
        // cases share.
        if (differs && !differs->sent) {
            std::cout << c.name << ": not sent on " << platformName(platform) << " ("
                      << differs->why << ")\n";
            continue;
        }
        // A difference replaces the whole echo rather than adding to it; an empty one means that
        // nothing may be written.
        const std::string& latin1 = differs ? differs->echo : c.echo;
        // Expected texts hold one byte per character. For pure ASCII both forms are the same
        // bytes, so the choice of encoding matters only to cases with letters beyond it.
        const std::string utf8 = oracle::inUtf8(latin1);
        c.input(viewer);
        const std::string seen = settle();
        const bool asLatin1 = seen == latin1, asUtf8 = seen == utf8;
        const bool taken = run.bytes == KeyBytes::Latin1 ? asLatin1
                           : run.bytes == KeyBytes::Utf8 ? asUtf8
                                                         : asLatin1 || asUtf8;
        if (taken)
            continue;
        // Where either encoding will do, the Latin-1 form stands for both here, and the message
        // mentions the other only if the two differ.
        const std::string expected = run.bytes == KeyBytes::Utf8 ? utf8 : latin1;
        ADD_FAILURE() << c.name
                      << (differs ? " (on "s + platformName(platform) + ": " + differs->why + ")"
                                  : ""s)
                      << ": " << expectedSeen(expected, seen)
                      << (run.bytes == KeyBytes::Either && utf8 != latin1
                              ? " (or the same with its letters beyond ASCII in UTF-8)"
                              : "");
    }
}

// Works on its own copy, so the caller's list stays whole. The cases kept stay in their order,
// which those that build on the one before rely on.
std::vector<Case> casesWhere(std::vector<Case> cases, bool toolkitsOwn)
{
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [toolkitsOwn](const Case& c) { return c.toolkits != toolkitsOwn; }),
                cases.end());
    return cases;
}

std::vector<Case> characterKeyCases()
{
    // An empty {} stands for "no differences" where a row has to reach the `toolkits` flag behind
    // it. With Ctrl a letter arrives as its place in the alphabet: a is 1, c is 3, and j is 10,
    // the line feed, which splits that echo over two lines.
    return {
        {"letter", tap("a"), "Pressed key : a" + at},
        {"digit", tap("7"), "Pressed key : 7" + at},
        {"punctuation", tap("comma"), "Pressed key : ," + at},
        {"upper case, Shift let go last", chord({"Shift_L"}, "q"),
         "Pressed key : Q" + at + "Shift Held\n"},
        {"Ctrl with a letter is a control byte",
         chord({"Control_L"}, "a"),
         "Pressed key : \x01" + at + "Ctrl Held\n",
         {},
         toolkits},
        {"Ctrl with j breaks the line",
         chord({"Control_L"}, "j"),
         "Pressed key : \n" + at + "Ctrl Held\n",
         {},
         toolkits},
        {"Alt with a letter",
         chord({"Alt_L"}, "a"),
         "Pressed key : a" + at + "Alt Held\n",
         {},
         toolkits},
        {"Shift and Ctrl: no modifier line",
         chord({"Shift_L", "Control_L"}, "a"),
         "Pressed key : \x01" + at,
         {},
         toolkits},
        {"Shift, Ctrl and Alt: no modifier line",
         chord({"Shift_L", "Control_L", "Alt_L"}, "c"),
         "Pressed key : \x03" + at,
         {altGr},
         toolkits},
        {"Backspace", tap("BackSpace"), oracle::lineOf("BackSpace")},
        {"Tab", tap("Tab"), oracle::lineOf("Tab")},
        {"Enter", tap("Return"), oracle::lineOf("Return")},
        {"Delete", tap("Delete"), oracle::lineOf("Delete")},
        {"Enter with Ctrl",
         chord({"Control_L"}, "Return"),
         "Pressed Enter\nCtrl Held\n",
         {{{Platform::Windows},
           "Pressed key : \n" + at + "Ctrl Held\n",
           "Ctrl+Enter types a line feed there"}},
         toolkits},
        {"Backspace with Ctrl and Alt",
         chord({"Control_L", "Alt_L"}, "BackSpace"),
         "Pressed Backspace\n",
         {altGr},
         toolkits},
        {"modifiers alone",
         [](ViewerUnderTest& v) {
             // One echo is read after all five taps, so a line written for whichever of them fails
             // the case.
             for (const char* m : {"Shift_L", "Control_L", "Alt_L", "Shift_R", "Control_R"})
                 v.tap(m);
         },
         ""},
    };
}

// The order counts: on Windows the two cases outside the window expect (0,0), which is where the
// first case leaves the pointer.
std::vector<Case> positionCases()
{
    // The toolkit on Windows learns where the pointer is only from moves
    // over the window, so outside it the last position inside stays.
    const Difference lastInside{{Platform::Windows},
                                "Pressed key : a at position : (0,0)\n",
                                "the pointer is known there only while it is over the window"};
    return {
        {"top-left corner",
         [](ViewerUnderTest& v) {
             v.pointer(0, 0);
             // Reads away the line that the move itself writes, which would otherwise stand before
             // the key's echo.
             v.settle();
             v.tap("a");
         },
         "Pressed key : a at position : (0,0)\n"},
        {"left of and below the window",
         [](ViewerUnderTest& v) {
             // Beyond the 600 x 560 drawing area on both axes. A free move out there writes no
             // line, so none has to be read away before the key.
             v.pointer(-15, 600);
             v.tap("a");
         },
         "Pressed key : a at position : (-15,600)\n",
         {lastInside}},
        {"above and right of the window",
         [](ViewerUnderTest& v) {
             v.pointer(650, -120);
             v.tap("a");
         },
         "Pressed key : a at position : (650,-120)\n",
         {lastInside}},
    };
}

std::vector<Case> actionLetterCases()
{
    std::vector<Case> cases;
    // These letters write nothing when pressed, only when lifted, so two taps must give exactly
    // two lifted lines. The closure captures the string itself, because `key` ends with each turn
    // of the loop.
    for (const char letter : oracle::actionLetters()) {
        const std::string key(1, letter), lifted = oracle::liftedLine(letter);
        cases.push_back({key,
                         [key](ViewerUnderTest& v) {
                             v.tap(key.c_str());
                             v.tap(key.c_str());
                         },
                         lifted + lifted});
    }
    cases.push_back({"Alt held: the release still acts",
                     chord({"Alt_L"}, "g"),
                     "Alt Held\n`g' key lifted\n",
                     {},
                     toolkits});
    // chord() lifts the letter while Shift is still down, so the release comes as B, not b, and no
    // lifted line follows.
    cases.push_back({"Shift held through the release", chord({"Shift_L"}, "b"),
                     "Pressed key : B" + at + "Shift Held\n"});
    // The counterpart of the case above: with Shift up first, the same key is pressed as B but
    // released as b, and the lifted line appears. chord() cannot give this order, hence the single
    // steps.
    cases.push_back({"Shift let go before the release",
                     [](ViewerUnderTest& v) {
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
    // The two F1 cases are a pair: the second expects the state the first leaves, and puts repeats
    // back on for the cases after it.
    std::vector<Case> cases{
        // Handled one at a time: with repeats suppressed, a second tap that
        // comes before the viewer has seen the first release counts as a
        // repeat.
        {"F1 switches repeats off", tap("F1"), oracle::repeatsDisabled},
        {"F1 switches them on again", tap("F1"), oracle::repeatsEnabled},
    };
    // MiniBrowser, the browser WebKitGTK's driver runs, takes these keys
    // before the page sees them: F5 loads the page again, F6 gives its
    // address bar the keyboard, F12 opens its web inspector.
    const struct {
        const char* key;
        const char* why;
    } miniBrowserKeeps[] = {{"F5", "MiniBrowser loads the page again on F5"},
                            {"F6", "MiniBrowser gives its address bar the keyboard on F6"},
                            {"F12", "MiniBrowser opens its web inspector on F12"}};
    for (const oracle::KeyLine& k : oracle::specialKeyLines()) {
        Case c{k.keysym, tap(k.keysym), k.line};
        // The key's name doubles as the case's name, so this compares text. The final false marks
        // the key as not sent, which makes runCases() pass over it on WebKit alone.
        for (const auto& kept : miniBrowserKeeps)
            if (c.name == kept.key)
                c.differs.push_back({{Platform::WebKit}, "", kept.why, false});
        cases.push_back(c);
    }
    // With the two F2 and Ctrl+Alt rows aside, the Insert rows cover the other seven combinations
    // of Shift, Ctrl and Alt: only Ctrl and Alt together, without Shift, write a line.
    cases.insert(cases.end(),
                 {
                     {"F2 with Shift: modifiers are not looked at", chord({"Shift_L"}, "F2"),
                      oracle::lineOf("F2")},
                     {"Insert with Ctrl and Alt", chord({"Control_L", "Alt_L"}, "Insert"),
                      oracle::insertWithCtrlAndAlt.line},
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

// Each case starts with the pointer where the last one left it. The three that expect move lines
// therefore begin with a move of their own to a new place.
std::vector<Case> mouseCases()
{
    return {
        {"free moves",
         [](ViewerUnderTest& v) {
             v.pointer(130, 50);
             v.pointer(131, 52);
             v.pointer(0, 559);
         },
         "Mouse moved at (130, 50)\nMouse moved at (131, 52)\nMouse moved at (0, 559)\n"},
        {"right press and lift in place",
         [](ViewerUnderTest& v) {
             v.pointer(12, 34);
             v.buttonDown(3);
             v.buttonUp(3);
         },
         "Mouse moved at (12, 34)\nRight button pressed\nRight button lifted at (12, 34)\n"},
        {"right drag ending outside the window",
         [](ViewerUnderTest& v) {
             v.pointer(20, 30);
             v.buttonDown(3);
             // Moves with the right button down write nothing; only the lift tells where the
             // pointer has got to, here (-41, 700).
             v.pointer(-40, 200);
             v.pointer(-41, 700);
             v.buttonUp(3);
         },
         "Mouse moved at (20, 30)\nRight button pressed\nRight button lifted at (-41, 700)\n"},
        {"left drag: press and release silent",
         [](ViewerUnderTest& v) {
             v.pointer(100, 100);
             v.buttonDown(1);
             v.pointer(110, 100);
             v.pointer(120, 105);
             // Unlike a free move, a drag is still reported outside the window, with a negative x
             // and a y past the lower edge.
             v.pointer(-5, 600);
             v.buttonUp(1);
             // A plain "moved" line here shows that the viewer took in the silent release; had it
             // not, this would read as one more drag.
             v.pointer(140, 110);
         },
         "Mouse moved at (100, 100)\n"
         "Mouse dragged with left button at (110, 100)\n"
         "Mouse dragged with left button at (120, 105)\n"
         "Mouse dragged with left button at (-5, 600)\n"
         "Mouse moved at (140, 110)\n"},
        {"middle button is silent",
         [](ViewerUnderTest& v) {
             v.buttonDown(2);
             v.pointer(150, 120);
             v.buttonUp(2);
         },
         ""},
        {"wheel is silent",
         [](ViewerUnderTest& v) {
             // X reports a wheel notch as a press and release of button 4 (up) or 5 (down).
             v.buttonDown(4);
             v.buttonUp(4);
             v.buttonDown(5);
             v.buttonUp(5);
         },
         ""},
    };
}
