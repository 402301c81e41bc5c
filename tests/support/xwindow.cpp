// SPDX-License-Identifier: MIT
// Finding windows and talking to the window manager, for every harness.
#include "xwindow.h"

#include <X11/Xatom.h>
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

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

void sendToRoot(Display* dpy, Window window, const char* message, long first, long second)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first;
    e.xclient.data.l[1] = second;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

std::vector<unsigned long> cardinalProperty(Display* dpy, Window window, const char* name)
{
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 1L << 20, False,
                           XA_CARDINAL, &type, &format, &items, &left, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < items; ++i)
                values.push_back(longs[i] & 0xffffffffUL);
        }
        XFree(data);
    }
    return values;
}

Window supportingWindowManager(Display* dpy)
{
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    Window wm = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy),
                           XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &items, &left, &data) == Success &&
        data) {
        if (items == 1)
            wm = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    // A window manager that was killed leaves the property naming a window
    // that is gone.
    XWindowAttributes a;
    return wm && XGetWindowAttributes(dpy, wm, &a) ? wm : 0;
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
