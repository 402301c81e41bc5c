// SPDX-License-Identifier: MIT
// The values the checks compare, whatever platform runs the viewer: a colour
// as 8-bit channels and the drawing area's place on the screen. Free of Xlib
// and GoogleTest, so that any session and any tool can include it.
#pragma once

#include <ostream>
#include <string>

struct Rgb {
    int r, g, b;
};
// "(0.71, 1, 0.89) as bytes (181, 255, 227)": the 0-1 form GL colours are
// written in, beside the 8-bit channels read back; "unreadable" for a pixel
// that could not be read.
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Each channel within `tolerance` of the other's.
bool near(const Rgb& a, const Rgb& b, int tolerance = 3);
Rgb rgb(double r, double g, double b);  // a GL colour as 8-bit channels

struct Geometry {
    int x, y, width, height;  // the drawing area, in screen coordinates
    bool operator==(const Geometry& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
std::string show(const Geometry& g);  // "WxH at (X, Y)"

// How a viewer under test has ended, if it has.
struct Ending {
    enum Kind { Running, Exited, Killed } kind = Running;
    int code = -1;  // the exit status, or the signal that killed it
};
std::string show(const Ending& e);  // "status 0", "killed by signal 9", "still running"

// Text in quotes with C's escapes, so that every byte of an echo shows:
// line breaks, control bytes and bytes beyond ASCII written out
// ("Pressed key : \x01 at position : (1,2)\n").
std::string quoted(const std::string& text);

// Where `seen` first differs from `expected`, for a reader to find it in a
// long echo: "first difference at line 2, column 15: expected \"x\", seen
// \"X\"" (the byte of each, quoted), or that one ends there where the other
// goes on. Empty if they are the same.
std::string firstDifference(const std::string& expected, const std::string& seen);
// "expected \"...\", seen \"...\"", and where they first differ after a "; ".
std::string expectedSeen(const std::string& expected, const std::string& seen);
