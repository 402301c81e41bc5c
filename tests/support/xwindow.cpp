// SPDX-License-Identifier: MIT
#include "xwindow.h"

#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

bool windowManagerTakesWindows(Display* dpy, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto nextProbe = Clock::now();
    std::vector<Window> probes;
    bool taken = false;
    while (!taken && Clock::now() < end) {
        // A window mapped while the manager still starts may be lost for
        // good, so a new one every second until one is taken.
        if (Clock::now() >= nextProbe) {
            Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
            XMapWindow(dpy, probe);
            XSync(dpy, False);
            probes.push_back(probe);
            nextProbe = Clock::now() + std::chrono::seconds(1);
        }
        for (Window probe : probes) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy, probe, wmState, 0, 2, False, AnyPropertyType, &type,
                                   &format, &items, &left, &data) == Success &&
                data) {
                taken = taken || items > 0;
                XFree(data);
            }
        }
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (Window probe : probes)
        XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return taken;
}
