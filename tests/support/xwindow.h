// SPDX-License-Identifier: MIT
// The X11 pieces every harness needs from outside the viewer: finding its
// window, asking the window manager for things, and telling whether one runs.
#pragma once

#include <X11/Xlib.h>

#include <vector>

// The first window, depth first from `from`, whose title is `name`; 0 if none.
Window findWindowByName(Display* dpy, Window from, const char* name);

// An error handler for connections that look at windows which may go at
// any moment: errors are expected there, not fatal.
int ignoreXErrors(Display* dpy, XErrorEvent* error);

// A 32-bit client message about `window` to the root, as pagers and task
// bars send their requests to the window manager.
void sendToRoot(Display* dpy, Window window, const char* message, long first, long second);

// A CARDINAL property of the window, each item as the 32 bits it is
// (Xlib hands format-32 items over as longs, sign-extended); empty if none.
std::vector<unsigned long> cardinalProperty(Display* dpy, Window window, const char* name);

// The window that the running window manager names in
// _NET_SUPPORTING_WM_CHECK, if it still exists; 0 if none.
Window supportingWindowManager(Display* dpy);

// Whether the window manager on dpy takes new windows within timeoutMs: it
// has taken one when it gives it ICCCM's WM_STATE. Its EWMH check window is
// no proof: openbox sets it and can still lose a window mapped just then.
bool windowManagerTakesWindows(Display* dpy, int timeoutMs);
