// SPDX-License-Identifier: MIT
// Finding the viewer's window on an X server, from outside the viewer.
#pragma once

#include <X11/Xlib.h>

// The first window, depth first from `from`, whose title is `name`; 0 if none.
Window findWindowByName(Display* dpy, Window from, const char* name);

// Whether the window manager on dpy takes new windows within timeoutMs: it
// has taken one when it gives it ICCCM's WM_STATE. Its EWMH check window is
// no proof: openbox sets it and can still lose a window mapped just then.
bool windowManagerTakesWindows(Display* dpy, int timeoutMs);
