// SPDX-License-Identifier: MIT
#include "xwindow.h"

#include <X11/Xutil.h>

#include <string>

Window findWindowByName(Display* dpy, Window from, const char* name)
{
    char* title = nullptr;
    if (XFetchName(dpy, from, &title) && title) {
        bool match = std::string(title) == name;
        XFree(title);
        if (match)
            return from;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, from, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findWindowByName(dpy, children[i], name);
    if (children)
        XFree(children);
    return found;
}
