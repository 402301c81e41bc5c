// SPDX-License-Identifier: MIT
// The echo cases every build of the viewer is held to: what it writes for
// real key presses, releases and mouse events, byte for byte. Where a
// platform delivers the same input differently, the case names the
// platform, what the viewer writes there, and why.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/viewer_under_test.h"

// A case's echo on some platforms, and the reason it differs there. A case
// not sent there at all (the platform keeps its key for itself and does
// something that ends the run, as reloading the page) echoes nothing.
struct Difference {
    std::vector<Platform> platforms;
    std::string echo;
    const char* why;
    bool sent = true;
};

struct Case {
    std::string name;
    std::function<void(ViewerUnderTest&)> input;
    std::string echo;                      // as the Linux build writes it
    std::vector<Difference> differs = {};  // where and why another platform writes another
    // The byte the key gives is the toolkit's choice (freeglut on X11's
    // here): Ctrl's control bytes, Alt leaving the character, Ctrl+Enter. A
    // build on another toolkit may give others and still be right.
    bool toolkits = false;
};

// How a key beyond ASCII comes in the echo: as the tables give it, the byte
// the toolkit gives (its Latin-1 character); as UTF-8, as the viewer
// writes it on a console that takes UTF-8; or either, for a viewer whose
// console the test does not know (the kit's).
enum class KeyBytes { Latin1, Utf8, Either };

// How runCases() runs a table, where not as by default: with the space bar
// as the marker (ViewerUnderTest::settleAtSpace()) instead of x and z, and
// the key bytes it takes.
struct CaseRun {
    bool markerAtSpace = false;
    KeyBytes bytes = KeyBytes::Latin1;
};

// Puts the pointer at (120, 45) in the drawing area and takes the echo so
// far, then runs each case in turn with the echo of the viewer's platform;
// the marker key between cases keeps their output apart. A failure names
// the case, and the expected and the seen echo in quotes; a case not sent
// on the platform is named on standard output, with its reason.
void runCases(ViewerUnderTest& viewer, const std::vector<Case>& cases, const CaseRun& run = {});

// The cases whose bytes are the toolkit's (toolkitsOwn), or the others.
std::vector<Case> casesWhere(std::vector<Case> cases, bool toolkitsOwn);

std::vector<Case> characterKeyCases();
std::vector<Case> positionCases();
std::vector<Case> actionLetterCases();
std::vector<Case> specialKeyCases();
std::vector<Case> mouseCases();
