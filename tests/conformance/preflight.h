// SPDX-License-Identifier: MIT
// The kit's first look at a target, before any behaviour: that it stays
// up, opens its window with its title and draws it (a page: that it loads,
// has its parts and reports its end), and that its echo comes as it is
// written and the marker keys' echo is right. Where it
// fails, one line says what is wrong; every behaviour relies on these.
#pragma once

#include <string>
#include <vector>

#include "support/viewer_under_test.h"

// The title every build's window has.
extern const char* const windowTitle;

// A program on an Xvfb of its own, run as command (the program after any
// wrapper, such as Wine): within windowMs a window titled windowTitle,
// drawn white; still running a moment later. Empty if so; otherwise what
// went wrong, with every window it opened and its standard error.
std::string checkItStartsAndStaysUp(const std::vector<std::string>& command, int windowMs);

// What the echo of the marker keys showed on a viewer that is up.
struct MarkerEcho {
    // Fatal: every line came only when the program ended.
    bool notFlushed = false;
    // Each marker key whose echo is not what it must be: the key, and
    // what was expected and seen ("x: expected ..., seen ...").
    std::vector<std::string> mistakes;
};

// Taps the marker keys x and z with the pointer at (120, 45) and waits for
// their echo; where none comes, ends the viewer with Escape (then closes
// it) to see whether the echo was only held back.
MarkerEcho checkTheMarkerKeys(ViewerUnderTest& viewer);

// A page's first look, on a page session that is up (loaded, its canvas
// and console found, clicked once): its canvas drawn white; keys reaching
// it (clicked again where no echo came); the marker keys' echo, into
// `marker`; and the status in its body's data-exit-status after Escape.
// Empty if it can be graded; otherwise what is wrong, in one line.
std::string checkThePage(ViewerUnderTest& page, MarkerEcho& marker);

// The line a preflight's failure prints.
extern const char* const notFlushed;
