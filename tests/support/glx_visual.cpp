// SPDX-License-Identifier: MIT
// A window's GLX visual, read from outside.
#include "support/glx_visual.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

// The one viewable child of the window's size, if it has one.
Window coveringChild(Display* dpy, Window window)
{
    XWindowAttributes outer{};
    if (!XGetWindowAttributes(dpy, window, &outer))
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    // The server lists children from bottom to top and the loop does not break, so of several
    // matches the topmost is kept. Without children the list is null and there is nothing to free.
    if (XQueryTree(dpy, window, &root, &parent, &children, &n) && children) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
                a.width == outer.width && a.height == outer.height)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

}  // namespace

GlxVisual glxVisualOf(Display* dpy, Window window)
{
    GlxVisual v;
    // Each pass steps down one level, from a window to a viewable child of exactly its size, and
    // the last one reached is read. A 600x560 window with a 600x560 child yields the child; a
    // 580x560 child leaves the window itself.
    for (Window child = coveringChild(dpy, window); child; child = coveringChild(dpy, child))
        window = child;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, window, &a)) {
        v.problem = "the window is gone";
        return v;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(a.visual);
    // Stored before the lookup, so that show() can name the visual even when the server does not
    // describe it.
    v.id = wanted.visualid;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(dpy, VisualIDMask, &wanted, &count);
    if (!info) {
        v.problem = "the server does not describe its visual";
        return v;
    }
    int gl = 0;
    if (glXGetConfig(dpy, info, GLX_USE_GL, &gl) != 0 || !gl)
        v.problem = "its visual is not one GL can draw in";
    glXGetConfig(dpy, info, GLX_DOUBLEBUFFER, &v.doubleBuffer);
    glXGetConfig(dpy, info, GLX_RGBA, &v.rgba);
    glXGetConfig(dpy, info, GLX_DEPTH_SIZE, &v.depthBits);
    XFree(info);
    return v;
}

std::string show(const GlxVisual& v)
{
    char id[32];
    std::snprintf(id, sizeof id, "visual 0x%lx", v.id);
    // The problem has to be tested first: fields that were never filled hold -1, which counts as
    // true and would print as double-buffered and RGBA.
    if (!v.problem.empty())
        return std::string(id) + ": " + v.problem;
    return std::string(id) + ": " + (v.doubleBuffer ? "double-buffered" : "single-buffered") +
           ", " + (v.rgba ? "RGBA" : "colour-index") + ", " + std::to_string(v.depthBits) +
           " depth bits";
}
