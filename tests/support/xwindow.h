// SPDX-License-Identifier: MIT
// The X11 pieces every harness needs from outside the viewer: finding its
// window, asking the window manager for things, and telling whether one runs.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// A window's title: WM_NAME, or _NET_WM_NAME where a program sets that
// alone; empty if it has none. Its children, bottom first.
std::string titleOf(Display* dpy, Window window);
std::vector<Window> childrenOf(Display* dpy, Window window);

// The first window, depth first from `from`, whose title is `name`; 0 if none.
Window findWindowByName(Display* dpy, Window from, const char* name);

// Whether a window manager has taken the window: it gives each of its
// clients ICCCM's WM_STATE.
bool hasWmState(Display* dpy, Window window);
// The program's own window in a top-level one: under a window manager the
// top level is its frame, and the client is the window inside it that has
// WM_STATE; without one, the top level itself.
Window clientOf(Display* dpy, Window top);

// A window mapped at the top of the screen: the window itself (a window
// manager's frame, or the client where there is none), the client in it,
// its size and the client's title.
struct TopWindow {
    Window top;
    Window client;
    int width;
    int height;
    std::string title;
};
std::vector<TopWindow> topWindows(Display* dpy);
// The client of the top window whose title begins with `prefix`, and of
// the largest one wider than minWidth; 0 if none.
Window topWindowTitled(Display* dpy, const std::string& prefix);
Window largestTopWindow(Display* dpy, int minWidth);
// The top windows, for a failure: each one's title and size, "*" at the
// one with the keyboard's focus and " NAME" at `named`.
std::string listTopWindows(Display* dpy, Window named, const std::string& name);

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
