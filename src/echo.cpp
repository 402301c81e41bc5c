// SPDX-License-Identifier: MIT
#include "echo.h"

#include <GL/glut.h>

#include <ostream>

namespace {

// "(x, y)" with the pieces given; the numbers in the stream's default form.
void echoAt(std::ostream& out, const char* text, int x, int y)
{
    out << text << x << ", " << y << ')' << std::endl;
    out.clear();
}

}  // namespace

void echoLine(std::ostream& out, const char* text)
{
    out << text << std::endl;
    out.clear();
}

const char* keyPressText(unsigned char key)
{
    switch (key) {
    case 8: return "Pressed Backspace";
    case 9: return "Pressed Tab";
    case 13: return "Pressed Enter";
    case 127: return "Pressed Delete";
    default: return nullptr;
    }
}

const ActionLetter* actionLetter(unsigned char key)
{
    static constexpr ActionLetter letters[] = {
        {'b', "`b' key lifted", false, 0.71f, 1.0f, 0.89f},
        {'g', "`g' key lifted", false, 0.0f, 1.0f, 0.3f},
        {'h', "`h' key lifted", false, 0.0f, 0.0f, 0.0f},
        {'i', "`i' key lifted", false, 1.0f, 0.78f, 0.78f},
        {'o', "`o' key lifted", false, 1.0f, 0.4f, 0.04f},
        {'p', "`p' key lifted", false, 0.89f, 0.0f, 1.0f},
        {'s', "`s' key lifted", true, 0.0f, 0.0f, 0.0f},
        {'u', "`u' key lifted", false, 0.5f, 0.5f, 0.5f},
        {'w', "`w' key lifted", false, 1.0f, 1.0f, 1.0f},
        {'y', "`y' key lifted", false, 1.0f, 1.0f, 0.0f},
    };
    for (const ActionLetter& letter : letters)
        if (letter.key == key)
            return &letter;
    return nullptr;
}

void echoPosition(std::ostream& out, unsigned char key, int x, int y)
{
    // The key goes out as its raw byte, whatever it is.
    out << "Pressed key : " << static_cast<char>(key) << " at position : (" << x << ',' << y << ')'
        << std::endl;
    out.clear();
}

const char* modifierText(int modifiers)
{
    // Exactly one modifier: combinations say nothing.
    switch (modifiers) {
    case GLUT_ACTIVE_SHIFT: return "Shift Held";
    case GLUT_ACTIVE_CTRL: return "Ctrl Held";
    case GLUT_ACTIVE_ALT: return "Alt Held";
    default: return nullptr;
    }
}

const char* repeatsText(bool ignoreRepeats)
{
    return ignoreRepeats ? "Repeats disabled" : "Repeats enabled";
}

const char* specialKeyText(int key)
{
    switch (key) {
    case GLUT_KEY_F2: return "Pressed F2";
    case GLUT_KEY_F3: return "Pressed F3";
    case GLUT_KEY_F4: return "Pressed F4";
    case GLUT_KEY_F5: return "Pressed F5";
    case GLUT_KEY_F6: return "Pressed F6";
    case GLUT_KEY_F7: return "Pressed F7";
    case GLUT_KEY_F8: return "Pressed F8";
    case GLUT_KEY_F9: return "Pressed F9";
    case GLUT_KEY_F10: return "Pressed F10";
    case GLUT_KEY_F11: return "Pressed F11";
    case GLUT_KEY_F12: return "Pressed F12";
    case GLUT_KEY_LEFT: return "Pressed Left";
    case GLUT_KEY_UP: return "Pressed Up";
    case GLUT_KEY_RIGHT: return "Pressed Right";
    case GLUT_KEY_DOWN: return "Pressed Down";
    case GLUT_KEY_PAGE_UP: return "Pressed Page Up";
    case GLUT_KEY_PAGE_DOWN: return "Pressed Page Down";
    case GLUT_KEY_HOME: return "Pressed Home";
    case GLUT_KEY_END: return "Pressed END";
    default: return nullptr;
    }
}

const char* insertText(int modifiers)
{
    // Ctrl and Alt and nothing else: a bit test would also let Shift in.
    if (modifiers != (GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT))
        return nullptr;
    return "Pressed Insert with only Ctrl and Alt";
}

void echoMouseButton(std::ostream& out, int button, int state, int x, int y)
{
    if (button != GLUT_RIGHT_BUTTON)
        return;
    if (state == GLUT_DOWN)
        echoLine(out, "Right button pressed");
    else
        echoAt(out, "Right button lifted at (", x, y);
}

void echoDrag(std::ostream& out, int x, int y)
{
    echoAt(out, "Mouse dragged with left button at (", x, y);
}

void echoMove(std::ostream& out, int x, int y) { echoAt(out, "Mouse moved at (", x, y); }
