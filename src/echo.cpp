// SPDX-License-Identifier: MIT
// The echo's texts, and the one writer that every echo line goes through.
#include "echo.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

// The longest echo line is some 60 bytes; lines are composed on the stack,
// so an event's echo allocates nothing.
constexpr std::size_t maxLine = 96;

// The last line reached the console only in part: the next one must start
// on a line of its own.
bool torn = false;

// A key beyond ASCII goes out as UTF-8 (echoKeysAsUtf8()).
bool keysAsUtf8 = false;

// One write for the whole line: a reader (or a full disk) sees all of it or
// a front part, never pieces of several.
void writeLine(std::ostream& out, const char* text, std::size_t length)
{
    char line[maxLine + 2];
    const std::size_t prefix = torn ? 1 : 0;
    line[0] = '\n';
    length = std::min(length, maxLine);
    std::memcpy(line + prefix, text, length);
    line[prefix + length] = '\n';
    const auto size = static_cast<std::streamsize>(prefix + length + 1);
    std::streambuf* buffer = out.rdbuf();
    const std::streamsize written = buffer ? buffer->sputn(line, size) : 0;
    out.flush();
    out.clear();
    // Nothing written leaves things as they were; the line break in front
    // alone ends the fragment; anything of the text itself, short of all
    // of it, tears the line.
    const auto front = static_cast<std::streamsize>(prefix);
    if (written > front)
        torn = written < size;
    else if (written == front)
        torn = false;
}

// A line that snprintf composed in a buffer of maxLine bytes, by the count
// it gave (so a NUL key byte stays), and no further than what it wrote.
void writeFormatted(std::ostream& out, const char* line, int count)
{
    if (count > 0)
        writeLine(out, line, std::min(static_cast<std::size_t>(count), maxLine - 1));
}

// "(x, y)" with the pieces given.
void echoAt(std::ostream& out, const char* text, int x, int y)
{
    char line[maxLine];
    writeFormatted(out, line, std::snprintf(line, sizeof line, "%s%d, %d)", text, x, y));
}

}  // namespace

void prepareEcho() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void echoKeysAsUtf8(bool utf8) { keysAsUtf8 = utf8; }

void echoLine(std::ostream& out, const char* text) { writeLine(out, text, std::strlen(text)); }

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

void echoPosition(std::ostream& out, unsigned char key, int x, int y)
{
    // The key goes out as its raw byte, whatever it is (a NUL too); beyond
    // ASCII on a UTF-8 console, as the two bytes of its Latin-1 character
    // in UTF-8.
    const bool twoBytes = keysAsUtf8 && key >= 0x80;
    const char first = static_cast<char>(twoBytes ? 0xc0 | key >> 6 : key);
    const char second[2] = {static_cast<char>(0x80 | (key & 0x3f)), 0};
    char line[maxLine];
    writeFormatted(out, line,
                   std::snprintf(line, sizeof line, "Pressed key : %c%s at position : (%d,%d)",
                                 first, twoBytes ? second : "", x, y));
}

void echoLifted(std::ostream& out, unsigned char key)
{
    char line[maxLine];
    writeFormatted(out, line,
                   std::snprintf(line, sizeof line, "`%c' key lifted", static_cast<char>(key)));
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
