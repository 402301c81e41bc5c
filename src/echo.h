// SPDX-License-Identifier: MIT
// The console echo: every line the viewer writes for an input event is
// composed here. The text functions need no window, so they can be
// checked on their own; a null result means the event writes no line.
#pragma once

#include <iosfwd>

// Writes one echo line and flushes it. A failed write loses that line only:
// the stream is made usable again for the next one.
void echoLine(std::ostream& out, const char* text);

// Character keys.
const char* keyPressText(unsigned char key);  // Backspace, Tab, Enter, Delete

// The ten letters that act on release and are silent on press: the
// background each one sets (s switches the shading instead) and its echo.
struct ActionLetter {
    unsigned char key;
    const char* lifted;
    bool switchesShading;
    float red, green, blue;  // the clear colour, alpha 0
};
const ActionLetter* actionLetter(unsigned char key);  // null for any other key

void echoPosition(std::ostream& out, unsigned char key, int x, int y);
const char* modifierText(int modifiers);  // the single modifier held

// Special keys.
const char* repeatsText(bool ignoreRepeats);
const char* specialKeyText(int key);  // every special key but F1 and Insert
const char* insertText(int modifiers);

// Mouse.
void echoMouseButton(std::ostream& out, int button, int state, int x, int y);
void echoDrag(std::ostream& out, int x, int y);
void echoMove(std::ostream& out, int x, int y);
