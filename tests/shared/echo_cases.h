// SPDX-License-Identifier: MIT
// The echo cases both builds of the viewer are held to: what the real
// viewer writes for real key presses, releases and mouse events, byte for
// byte. Where Windows or the browser delivers the same input differently,
// the case says what it writes there and why.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/viewer_session.h"

enum class Platform { Linux, Windows, Web };

struct Case {
    const char* name;
    std::function<void(CaseInput&)> input;
    std::string echo;
    std::optional<std::string> windowsEcho = std::nullopt;
    const char* windowsWhy = nullptr;  // why Windows writes windowsEcho instead
    std::optional<std::string> webEcho = std::nullopt;
    const char* webWhy = nullptr;  // why the page writes webEcho instead
};

// Runs each case in turn on one viewer; the marker key between cases keeps
// their output apart.
void runCases(CaseInput& viewer, const std::vector<Case>& cases, Platform platform);

// The pointer rests at (120, 45) in the drawing area before each table.
std::vector<Case> characterKeyCases();
std::vector<Case> positionCases();
std::vector<Case> actionLetterCases();
std::vector<Case> specialKeyCases();
std::vector<Case> mouseCases();

// The picture: white at start, the model in its fill and outline colours,
// and the background that each colour letter's release leaves.
void expectModelOnEachBackground(ViewerSession& viewer);

// Keys typed, moves made and the background changed with the console gone:
// the echo is lost, the viewer runs on, and Escape ends it with status 0.
void expectRunsOnWithoutItsConsole(ViewerSession& viewer, int moves);

// Under a window manager, from `opened` (600 x 560): F11 covers the screen,
// drawn to its far corner, and F11 again brings the window back there.
void expectF11CoversTheScreenAndComesBack(ViewerSession& viewer, const Geometry& opened);

// Held keys, with the server repeating every 30 ms after 150: a letter and
// an arrow echo several times, once each after F1, and a held F1 with
// repeats off switches them on and its first repeat off again. The pointer
// rests at (x, y) in the drawing area.
void expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(ViewerSession& viewer, int x, int y);

// Escape with Shift held: nothing written, status 0.
void expectEscapeEndsItSilently(ViewerSession& viewer);
