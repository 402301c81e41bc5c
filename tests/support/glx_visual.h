// SPDX-License-Identifier: MIT
// A window's GLX visual read from outside, through the X server: the
// buffers its program draws into, whatever the program asked for.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct GlxVisual {
    unsigned long id = 0;
    int doubleBuffer = -1, rgba = -1, depthBits = -1;  // GLX_DOUBLEBUFFER, GLX_RGBA, GLX_DEPTH_SIZE
    std::string problem;                               // why it could not be read; empty if read
};

// The visual of the window that GL draws in: `window`, or the child that
// covers it where the program draws in one (Wine does).
GlxVisual glxVisualOf(Display* dpy, Window window);

// "visual 0x3cd: single-buffered, RGBA, 24 depth bits".
std::string show(const GlxVisual& v);
