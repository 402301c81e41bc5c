// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: one blank too many in the echo of
// every character key's position, the marker keys' too ("Pressed key :  x
// at position : (120,45)"); echoPosition() is wrapped.
#include <cstdio>
#include <ostream>

#include "echo.h"

// The linker's name for the wrapped echoPosition(std::ostream&, unsigned
// char, int, int).
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __wrap__Z12echoPositionRSohii(std::ostream& out, unsigned char key, int x, int y)
{
    char line[96];
    std::snprintf(line, sizeof line, "Pressed key :  %c at position : (%d,%d)",
                  static_cast<char>(key), x, y);
    echoLine(out, line);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
