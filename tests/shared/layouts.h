// SPDX-License-Identifier: MIT
// The keyboards of other countries, as every build on an X server is held
// to them: the de, fr, us intl, ru and cz layouts set in turn, the same
// keys pressed under each by their places on the keyboard (letters, the
// digit row with and without Shift, Caps Lock, the keypad with Num Lock off
// and on, a character typed on a key the layout lacks), then the layout's
// dead keys. What a key gives there is the toolkit's (freeglut on X11
// here): a letter beyond ASCII its Latin-1 byte, one beyond Latin-1
// nothing, a dead key its plain accent at once, Caps Lock counted as Shift.
#pragma once

#include "shared/echo_cases.h"

// Each layout in turn, its cases settled by the space bar (a Russian
// keyboard has no x or z), their echo taken as `bytes` says; the US layout
// set again at the end.
void runLayouts(ViewerUnderTest& viewer, KeyBytes bytes);
