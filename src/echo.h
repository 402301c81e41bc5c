// SPDX-License-Identifier: MIT
// The console echo: every line of text the viewer writes for an input
// event is composed here, and written as one piece. The texts need no
// window, so they can be checked on their own; a null result means the
// event writes no line.
#pragma once

#include <iosfwd>

// Before any echo: standard output unbuffered, so that each line leaves in
// one write whose outcome echoLine() sees.
void prepareEcho();

// How a key beyond ASCII goes out in its echo: as the byte the toolkit
// gives (its Latin-1 character), or, on a console that takes UTF-8, as the
// UTF-8 of that character. ASCII goes out the same either way. The byte
// until told otherwise.
void echoKeysAsUtf8(bool utf8);

// Writes one echo line, `text` and a line break, in a single write, and
// flushes it. A failed write loses that line only: the stream is made
// usable again for the next one. Where only the front of a line got out
// (a file system that fills in the middle of it), the next line that gets
// through begins with a line break of its own, so it is not glued to the
// fragment.
void echoLine(std::ostream& out, const char* text);

// Character keys.
const char* keyPressText(unsigned char key);  // Backspace, Tab, Enter, Delete
void echoPosition(std::ostream& out, unsigned char key, int x, int y);
void echoLifted(std::ostream& out, unsigned char key);  // an action letter's release
const char* modifierText(int modifiers);                // the single modifier held

// Special keys.
const char* repeatsText(bool ignoreRepeats);
const char* specialKeyText(int key);  // every special key but F1 and Insert
const char* insertText(int modifiers);

// Mouse.
void echoMouseButton(std::ostream& out, int button, int state, int x, int y);
void echoDrag(std::ostream& out, int x, int y);
void echoMove(std::ostream& out, int x, int y);
