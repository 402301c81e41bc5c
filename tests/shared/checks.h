// SPDX-License-Identifier: MIT
// The behaviours beyond the echo tables that every build of the viewer is
// held to, each written once on ViewerUnderTest and called by each
// platform's suite: the picture, running on without a console, full screen
// there and back, held keys and F1, and Escape's end. A failure says in one
// line what was expected and what was seen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/viewer_under_test.h"

// The viewer's drawing area kept as a PNG (failedPicturePath(), named for
// the running test and `what`), for a failed picture check's line:
// "; its picture: PATH", or that it could not be kept.
std::string keptPicture(ViewerUnderTest& viewer, const std::string& what);

// The viewer ended within timeoutMs with status 0; otherwise how it ended,
// or that it did not.
::testing::AssertionResult endsWithStatusZero(ViewerUnderTest& viewer, int timeoutMs = 10000);

// The picture as it opens: the drawing area white to its corners, and the
// model in its fill and outline colours (wherever it has turned to), each
// waited for at most timeoutMs.
void expectWhiteWithTheModel(ViewerUnderTest& viewer, int timeoutMs = 10000);

// That picture, then the background each colour letter's release leaves,
// the white one last: the viewer is left white, as it opened.
void expectModelOnEachBackground(ViewerUnderTest& viewer);

// Keys typed, moves made and the background changed once the echo has
// nowhere to go (the caller has taken the console away): the viewer runs
// on, and Escape ends it with status 0.
void expectRunsOnWithoutItsConsole(ViewerUnderTest& viewer, int moves);

// The model turns: frames apart differ, its height stays while its width
// changes, as a turn about the vertical axis changes them. Frames are read
// until that is seen, for at most timeoutMs: by default long enough for a
// quarter turn at 1.5 degrees a second, as slow as a page turns in
// WebKitGTK on two busy cores (some 8 frames a second; a still picture is
// said after 5 s all the same).
void expectTheModelTurns(ViewerUnderTest& viewer, int timeoutMs = 60000);

// Two copies of the model side by side: in some frame within timeoutMs, two
// tips of about one size at about one height, apart.
void expectTwoCopiesSideBySide(ViewerUnderTest& viewer, int timeoutMs = 20000);

// From `opened` (600 x 560): F11 covers the screen, drawn to its far
// corner, and F11 again brings the drawing area back there (in Chromium and
// Firefox the browser's own F11 does that, unseen by the viewer).
void expectF11CoversTheScreenAndComesBack(ViewerUnderTest& viewer, const Geometry& opened);

// Held keys, with repeats every 30 ms after 150: a letter and an arrow
// echo several times, once each after F1, and a held F1 with repeats off
// switches them on and its first repeat off again. The pointer rests at
// (x, y) in the drawing area.
void expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(ViewerUnderTest& viewer, int x, int y);

// Escape with Shift held: nothing written, status 0.
void expectEscapeEndsItSilently(ViewerUnderTest& viewer);
