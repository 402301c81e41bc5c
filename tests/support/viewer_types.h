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
std::ostream& operator<<(std::ostream& out, const Rgb& c);  // "(R, G, B)"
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
