// SPDX-License-Identifier: MIT
// A person at an X server, for any program on it (the viewer, Wine, a
// browser): keys, buttons and pointer moves through XTest as if from the
// devices, the keyboard's auto-repeat, and the pixels as the screen shows
// them.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "support/viewer_types.h"

namespace x11 {

// An X11 keysym name; one that no key of the layout types (eacute on a US
// layout) is given a spare keycode first.
void key(Display* dpy, const char* keysym, bool down);
// The key that types an X11 keysym alone (no Shift, no AltGr) in the
// server's layout now: where the layout has none, a spare keycode given
// that keysym, as xdotool does it. Programs that read the keyboard's layout
// once at their start (Chromium) see it only if it was given before.
KeyCode keycodeOf(Display* dpy, const char* keysym);
// A key by its place on the keyboard, its XKB name ("AC01", where a US
// keyboard has A), whatever the layout puts there.
void keyAt(Display* dpy, const char* place, bool down);
// The keyboard's layout for every program on the server `display` (":N"),
// set as setxkbmap sets it: empty once set, else what went wrong.
std::string setLayout(const std::string& display, const std::string& layout,
                      const std::string& variant);
void button(Display* dpy, unsigned button,
            bool down);                   // 1 left, 2 middle, 3 right, 4 and 5 the wheel
void moveTo(Display* dpy, int x, int y);  // screen coordinates
// Held keys repeat after delayMs, every intervalMs.
void autoRepeat(Display* dpy, unsigned delayMs, unsigned intervalMs);

// Where a window's inside is on the screen, and its size.
Geometry placeOf(Display* dpy, Window window);
// Pixels of a window as shown, x to the right and y downwards from its
// top-left corner, row by row; {-1, -1, -1} each where none could be read.
std::vector<Rgb> pixels(Display* dpy, Window window, int x, int y, int width, int height);

}  // namespace x11
