// SPDX-License-Identifier: MIT
// Character and special keys: what each press and release writes, and
// what it changes.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "echo.h"
#include "platform.h"
#include "support/gl_recorder.h"
#include "support/oracle.h"
#include "support/toolkit.h"
#include "viewer.h"

namespace oracle {
// GoogleTest finds a PrintTo through the namespace of the argument's type, so this one has to sit
// in oracle, next to ColourLetter; in the unnamed namespace below, a failing row would not be
// shown by its letter.
void PrintTo(const ColourLetter& c, std::ostream* out) { *out << "release of " << c.letter; }
}  // namespace oracle

namespace {

using namespace std::string_literals;

// The handlers under test are free functions that work on global viewer and GL state, so each test
// is bracketed by resets: the one before gives it a known start, the one after keeps its changes
// from whatever runs next.
class Keys : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
    void TearDown() override { resetViewer(); }
};

// The two sweeps over all 256 codes use this as their exclusion set. Searching it with find(char)
// compares only the string's own characters, so code 0 is not mistaken for a terminator.
const std::string actionLetters = oracle::actionLetters();

// --- presses --------------------------------------------------------------

struct Press {
    unsigned char key;
    // A mask of GLUT_ACTIVE_* bits, so several modifiers can be held at once.
    int modifiers;
    int x, y;
    // A std::string and not a const char*, because the echo of key 0 contains a NUL byte. Such a
    // row needs the "s" suffix on its literal, or the expected text would be cut off at that byte.
    std::string echo;
};
// The key is printed as a number, since control characters and bytes beyond ASCII would garble the
// test report.
void PrintTo(const Press& p, std::ostream* out)
{
    *out << "key " << int(p.key) << " with modifiers " << p.modifiers << " at (" << p.x << ", "
         << p.y << ")";
}

// Keys already derives from ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class KeyPress : public Keys, public ::testing::WithParamInterface<Press> {};

TEST_P(KeyPress, WritesTheKeyLineThenTheSingleModifier)
{
    const Press& p = GetParam();
    // keyboard() gets no modifiers among its arguments, so they have to be set up before the call.
    recorder::fakeModifiers(p.modifiers);
    EchoCapture echo;
    keyboard(p.key, p.x, p.y);
    // The whole output is compared, so an extra line fails as surely as a missing one. Enter with
    // Ctrl and Alt, for example, must give "Pressed Enter" alone: two held modifiers name neither.
    EXPECT_EQ(echo.text(), p.echo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPress,
    ::testing::Values(
        Press{'a', 0, 120, 45, "Pressed key : a at position : (120,45)\n"},
        Press{'B', GLUT_ACTIVE_SHIFT, 3, 4, "Pressed key : B at position : (3,4)\nShift Held\n"},
        Press{'7', 0, 0, 0, "Pressed key : 7 at position : (0,0)\n"},
        Press{' ', 0, 599, 559, "Pressed key :   at position : (599,559)\n"},
        // Outside the drawing area the position is negative or too large.
        Press{'q', 0, -15, 600, "Pressed key : q at position : (-15,600)\n"},
        Press{'q', 0, 2000, -3000, "Pressed key : q at position : (2000,-3000)\n"},
        // Control characters go out as their raw bytes.
        Press{2, GLUT_ACTIVE_CTRL, 1, 2, "Pressed key : \x02 at position : (1,2)\nCtrl Held\n"},
        Press{10, GLUT_ACTIVE_CTRL, 1, 2, "Pressed key : \n at position : (1,2)\nCtrl Held\n"},
        Press{0, GLUT_ACTIVE_CTRL, 1, 2, "Pressed key : \0 at position : (1,2)\nCtrl Held\n"s},
        Press{233, 0, 1, 2, "Pressed key : \xe9 at position : (1,2)\n"},
        Press{8, 0, 1, 2, "Pressed Backspace\n"},
        Press{9, GLUT_ACTIVE_SHIFT, 1, 2, "Pressed Tab\nShift Held\n"},
        Press{13, GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, 1, 2, "Pressed Enter\n"},
        Press{127, GLUT_ACTIVE_ALT, 1, 2, "Pressed Delete\nAlt Held\n"},
        // Action letters are silent on press; only the modifier speaks.
        Press{'b', 0, 1, 2, ""},
        Press{'b', GLUT_ACTIVE_ALT, 1, 2, "Alt Held\n"},
        Press{'s', GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, 1, 2, ""},
        Press{'S', 0, 1, 2, "Pressed key : S at position : (1,2)\n"}));
// clang-format on

struct ModifierCase {
    // The rows run through all eight masks of three bits: 1 is Shift, 2 is Ctrl and 4 is Alt, so
    // 3, 5, 6 and 7 are the combinations, which stay silent.
    int modifiers;
    const char* echo;
};
void PrintTo(const ModifierCase& c, std::ostream* out) { *out << "modifiers " << c.modifiers; }

class ModifierEcho : public Keys, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierEcho, NamesExactlyOneHeldModifier)
{
    recorder::fakeModifiers(GetParam().modifiers);
    EchoCapture echo;
    // 'b' is an action letter and writes nothing of its own on press, which leaves the modifier
    // line as the entire echo.
    keyboard('b', 0, 0);
    EXPECT_EQ(echo.text(), GetParam().echo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AllCombinations, ModifierEcho,
                         ::testing::Values(ModifierCase{0, ""},
                                           ModifierCase{1, "Shift Held\n"},
                                           ModifierCase{2, "Ctrl Held\n"},
                                           ModifierCase{3, ""},
                                           ModifierCase{4, "Alt Held\n"},
                                           ModifierCase{5, ""},
                                           ModifierCase{6, ""},
                                           ModifierCase{7, ""}));
// clang-format on

TEST_F(Keys, EveryOtherCodeWritesThePositionEcho)
{
    recorder::fakeModifiers(0);
    for (int code = 0; code < 256; ++code) {
        // Left out are the four codes echoed by name (8, 9, 13 and 127), the silent action
        // letters, and 27: Escape would end the test process itself.
        if (code == 8 || code == 9 || code == 13 || code == 27 || code == 127 ||
            actionLetters.find(char(code)) != std::string::npos)
            continue;
        // A new capture for each code, so that the comparison sees the echo of that key alone.
        EchoCapture echo;
        keyboard(static_cast<unsigned char>(code), 12, -7);
        // Adding a char to a std::string appends the byte whatever its value, so the expected text
        // is right for code 0 too.
        EXPECT_EQ(echo.text(), "Pressed key : "s + char(code) + " at position : (12,-7)\n")
            << "code " << code;
    }
}

// On a console that takes UTF-8 a key beyond ASCII goes out as the UTF-8 of
// its Latin-1 character; every other byte, and the rest of the echo, as on
// any console.
TEST_F(Keys, BeyondAsciiGoesOutInUtf8OnAConsoleThatTakesIt)
{
    // Two-byte UTF-8 puts the top two bits of the code after 0xc0 and the low six after 0x80: 0xe9
    // gives 0xc0 + 3 = 0xc3 and 0x80 + 0x29 = 0xa9. 0x80 and 0xff are the two ends of that range;
    // 0x7e and 0 lie below it and stay single bytes.
    const struct {
        unsigned char key;
        int modifiers;
        std::string echo;
    } presses[] = {
        {0xe9, GLUT_ACTIVE_SHIFT, "Pressed key : \xc3\xa9 at position : (1,2)\nShift Held\n"},
        {0x80, 0, "Pressed key : \xc2\x80 at position : (1,2)\n"},
        {0xff, 0, "Pressed key : \xc3\xbf at position : (1,2)\n"},
        {0x7e, 0, "Pressed key : ~ at position : (1,2)\n"},
        {0, GLUT_ACTIVE_CTRL, "Pressed key : \0 at position : (1,2)\nCtrl Held\n"s},
        {127, 0, "Pressed Delete\n"},
    };
    echoKeysAsUtf8(true);
    for (const auto& p : presses) {
        recorder::fakeModifiers(p.modifiers);
        EchoCapture echo;
        keyboard(p.key, 1, 2);
        EXPECT_EQ(echo.text(), p.echo) << "key " << int(p.key);
    }
    // The setting outlasts a key press, so it is switched back here. The checks in the loop are
    // EXPECTs, which do not return, so a failing row still gets this far.
    echoKeysAsUtf8(false);
    recorder::fakeModifiers(0);
    EchoCapture echo;
    keyboard(0xe9, 1, 2);
    EXPECT_EQ(echo.text(), "Pressed key : \xe9 at position : (1,2)\n") << "the byte again";
}

// The console takes UTF-8 where the locale the environment names has it as
// its character set: the first of LC_ALL, LC_CTYPE and LANG that is set,
// and C where that locale is not installed, as setlocale() resolves them.
TEST(ConsoleCharacterSet, IsThatOfTheLocaleTheEnvironmentNames)
{
    // In order of precedence; the columns of the table below follow it.
    const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // A null leaves the variable unset. The fourth row shows that LC_ALL=C wins over UTF-8 in both
    // others, and the sixth that a name ending in UTF-8 is not enough if no such locale is
    // installed. The rows that expect true need C.UTF-8 on the machine.
    const struct {
        const char* values[3];
        bool utf8;
    } cases[] = {
        {{"C.UTF-8", nullptr, nullptr}, true}, {{nullptr, "C.UTF-8", "C"}, true},
        {{nullptr, nullptr, "C.UTF-8"}, true}, {{"C", "C.UTF-8", "C.UTF-8"}, false},
        {{nullptr, nullptr, "POSIX"}, false},  {{nullptr, nullptr, "xx_NOWHERE.UTF-8"}, false},
        {{nullptr, nullptr, nullptr}, false},
    };
    // Copies, because the pointers getenv() returns may not survive the setenv() calls below.
    // wasSet keeps a variable that was set but empty apart from one that was not set at all.
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    for (const auto& c : cases) {
        std::string shown;
        for (int i = 0; i < 3; ++i) {
            if (c.values[i]) {
                setenv(names[i], c.values[i], 1);
                shown += std::string(" ") + names[i] + "=" + c.values[i];
            } else {
                // Without this, a value from an earlier row, or from the caller's environment,
                // would still count in this one.
                unsetenv(names[i]);
            }
        }
        EXPECT_EQ(consoleTakesUtf8(), c.utf8) << "with" << shown;
    }
    // The environment belongs to the whole process, so later tests must find it as it was.
    for (int i = 0; i < 3; ++i)
        if (wasSet[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
}

TEST_F(Keys, EscapeEndsTheProcessWithStatusZeroAndWritesNothing)
{
    // In this style the child process runs the test binary afresh up to this statement, instead of
    // carrying on from a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the redirected std::cout does not affect this process.
    // Standard error must match "^$", that is, be empty: an echo would spoil it, and so would the
    // last line if keyboard() came back.
    EXPECT_EXIT(
        {
            // Anything the key wrote would show up on the checked stream.
            std::cout.rdbuf(std::cerr.rdbuf());
            recorder::fakeModifiers(GLUT_ACTIVE_SHIFT);
            keyboard(27, 5, 5);
            std::cerr << "keyboard returned";
        },
        ::testing::ExitedWithCode(0), "^$");
}

// --- releases -------------------------------------------------------------

class ColourRelease : public Keys, public ::testing::WithParamInterface<oracle::ColourLetter> {};

// The change is checked twice: as the recorded call, and in GL's own state, which is read after
// the recording has stopped so that the query is not part of it.
TEST_P(ColourRelease, SetsTheClearColourThenEchoes)
{
    const char letter = GetParam().letter;
    const oracle::Colour& c = GetParam().colour;
    const auto key = static_cast<unsigned char>(letter);
    recorder::start();
    EchoCapture echo;
    keyboardup(key, 0, 0);
    std::vector<Call> calls = recorder::stop();
    EXPECT_TRUE(sameCalls(calls, {{"glClearColor", {c.r, c.g, c.b, 0.0f}}}));
    EXPECT_EQ(echo.text(), oracle::liftedLine(letter));
    GLfloat now[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, now);
    EXPECT_FLOAT_EQ(now[0], c.r);
    EXPECT_FLOAT_EQ(now[1], c.g);
    EXPECT_FLOAT_EQ(now[2], c.b);
    EXPECT_FLOAT_EQ(now[3], 0.0f);

    // Again: the same colour, the same echo.
    EchoCapture again;
    // The first capture is still open here; the comparison relies on this echo reaching the inner
    // one only.
    keyboardup(key, 0, 0);
    EXPECT_EQ(again.text(), echo.text());
}

INSTANTIATE_TEST_SUITE_P(Letters, ColourRelease, ::testing::ValuesIn(oracle::colourLetters()));

TEST_F(Keys, ReleasingSSwitchesBetweenSmoothAndFlat)
{
    // After the reset the model is flat, so the first release turns smooth on; the third shows
    // that the switch works again after a full round. The viewer's own flag and GL's state must
    // agree at each step.
    for (GLint expected : {GL_SMOOTH, GL_FLAT, GL_SMOOTH}) {
        EchoCapture echo;
        keyboardup(oracle::shadingLetter, 0, 0);
        GLint model = 0;
        glGetIntegerv(GL_SHADE_MODEL, &model);
        EXPECT_EQ(model, expected);
        EXPECT_EQ(shaded, expected == GL_SMOOTH);
        EXPECT_EQ(echo.text(), oracle::liftedLine(oracle::shadingLetter));
    }
}

TEST_F(Keys, OtherReleasesChangeNothingAndWriteNothing)
{
    // Keys that speak or act on press are included: releasing Enter, or even Escape, does nothing.
    for (int code = 0; code < 256; ++code) {
        if (actionLetters.find(char(code)) != std::string::npos)
            continue;
        recorder::start();
        EchoCapture echo;
        keyboardup(static_cast<unsigned char>(code), 1, 1);
        EXPECT_TRUE(recorder::stop().empty()) << "code " << code;
        EXPECT_EQ(echo.text(), "") << "code " << code;
    }
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    // Checked once, after all the releases, so that a change by any of them would show. White with
    // alpha 0, for example, adds up to 1 + 1 + 1 + 0 = 3.
    EXPECT_FLOAT_EQ(c[0] + c[1] + c[2] + c[3], 3.0f);
    EXPECT_FALSE(shaded);
}

// --- special keys ---------------------------------------------------------

// The toolkit's code of a special key, and its keysym in the oracle's
// table (null: a code no key has, which is silent).
struct SpecialCase {
    int key;
    const char* keysym;
};
void PrintTo(const SpecialCase& c, std::ostream* out) { *out << "special key " << c.key; }

class SpecialKey : public Keys, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialKey, EchoesItsNameWhateverTheModifiers)
{
    // Shift is held on purpose: a character key would add "Shift Held", a special key must not.
    recorder::fakeModifiers(GLUT_ACTIVE_SHIFT);
    recorder::start();
    EchoCapture echo;
    special(GetParam().key, 10, 10);
    std::vector<Call> calls = recorder::stop();
    // The null is tested first, so that only real keysyms are looked up in the oracle.
    EXPECT_EQ(echo.text(), GetParam().keysym ? oracle::lineOf(GetParam().keysym) : "");
    // The message is evaluated only when the check fails, that is, when there is at least one
    // call, so front() is not reached on an empty vector.
    EXPECT_TRUE(calls.empty()) << "first call: " << calls.front();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialKey,
    ::testing::Values(SpecialCase{GLUT_KEY_F2, "F2"}, SpecialCase{GLUT_KEY_F3, "F3"},
                      SpecialCase{GLUT_KEY_F4, "F4"}, SpecialCase{GLUT_KEY_F5, "F5"},
                      SpecialCase{GLUT_KEY_F6, "F6"}, SpecialCase{GLUT_KEY_F7, "F7"},
                      SpecialCase{GLUT_KEY_F8, "F8"}, SpecialCase{GLUT_KEY_F9, "F9"},
                      SpecialCase{GLUT_KEY_F10, "F10"}, SpecialCase{GLUT_KEY_F12, "F12"},
                      SpecialCase{GLUT_KEY_LEFT, "Left"}, SpecialCase{GLUT_KEY_UP, "Up"},
                      SpecialCase{GLUT_KEY_RIGHT, "Right"}, SpecialCase{GLUT_KEY_DOWN, "Down"},
                      SpecialCase{GLUT_KEY_PAGE_UP, "Prior"},
                      SpecialCase{GLUT_KEY_PAGE_DOWN, "Next"},
                      SpecialCase{GLUT_KEY_HOME, "Home"}, SpecialCase{GLUT_KEY_END, "End"},
                      // Codes no key of the table has: silent.
                      SpecialCase{0, nullptr}, SpecialCase{13, nullptr}, SpecialCase{99, nullptr},
                      SpecialCase{109, nullptr}, SpecialCase{-1, nullptr},
                      SpecialCase{1000, nullptr}));
// clang-format on

TEST_F(Keys, F1SwitchesRepeatSuppressionAndSaysTheNewSetting)
{
    recorder::start();
    EchoCapture echo;
    special(GLUT_KEY_F1, 0, 0);
    EXPECT_TRUE(ignoreRepeats);
    special(GLUT_KEY_F1, 0, 0);
    EXPECT_FALSE(ignoreRepeats);
    // The flag and the echo have opposite senses: 1 makes the toolkit ignore repeats, which the
    // viewer announces as repeats disabled, and 0 as enabled.
    EXPECT_TRUE(
        sameCalls(recorder::stop(), {{"glutIgnoreKeyRepeat", {1}}, {"glutIgnoreKeyRepeat", {0}}}));
    EXPECT_EQ(echo.text(), std::string(oracle::repeatsDisabled) + oracle::repeatsEnabled);
}

// Where a window manager runs; without one, the platform layer covers the
// screen itself (the drivers suite's NoWindowManager row).
TEST_F(Keys, F11AsksForFullScreenThenForTheStartUpGeometry)
{
    // Has to live until the last key press, as F11 takes another path when no window manager is
    // there; hence also the ASSERT on the next line.
    PretendWindowManager windowManager;
    ASSERT_TRUE(windowManager.up());
    recorder::holdWindowRequests(true);
    recorder::start();
    EchoCapture echo;
    special(GLUT_KEY_F11, 0, 0);
    EXPECT_TRUE(fullscreen);
    special(GLUT_KEY_F11, 0, 0);
    EXPECT_FALSE(fullscreen);
    special(GLUT_KEY_F11, 0, 0);
    using namespace oracle;
    // Leaving full screen takes two requests, size and then position, both with the start-up
    // values. The third press shows that the way back leaves F11 ready to be used again.
    EXPECT_TRUE(sameCalls(recorder::stop(), {{"glutFullScreen", {}},
                                             {"glutReshapeWindow", {windowWidth, windowHeight}},
                                             {"glutPositionWindow", {windowX, windowY}},
                                             {"glutFullScreen", {}}}));
    const std::string f11 = fullScreenKey.line;
    // The line is the same in both directions, unlike that of F1.
    EXPECT_EQ(echo.text(), f11 + f11 + f11);
}

TEST_F(Keys, InsertSpeaksOnlyWithExactlyCtrlAndAlt)
{
    // Of the eight masks only 6, Ctrl (2) with Alt (4), may speak; 7 adds Shift and must be
    // silent, so a handler that merely tested for both bits would fail here.
    for (int modifiers = 0; modifiers < 8; ++modifiers) {
        recorder::fakeModifiers(modifiers);
        EchoCapture echo;
        special(GLUT_KEY_INSERT, 0, 0);
        EXPECT_EQ(echo.text(), modifiers == (GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT)
                                   ? oracle::insertWithCtrlAndAlt.line
                                   : "")
            << "modifiers " << modifiers;
    }
}

}  // namespace
