// SPDX-License-Identifier: MIT
// Finding the viewer's window on an X server, from outside the viewer.
#pragma once

#include <X11/Xlib.h>

// The first window, depth first from `from`, whose title is `name`; 0 if none.
Window findWindowByName(Display* dpy, Window from, const char* name);
