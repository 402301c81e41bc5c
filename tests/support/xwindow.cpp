// SPDX-License-Identifier: MIT
// Finding windows and talking to the window manager, for every harness.
#include "xwindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/timing.h"

// Walks the window tree of an X display and reads properties to find windows by title or size, and
// to tell whether a window manager is at work. topWindows() joins the pieces: for each viewable
// child of the root it has clientOf() search below the frame for the window marked WM_STATE, then
// takes the title from that client. The searches by title prefix and by size, and the listing, go
// through its result. Nothing is cached, so each call sees the tree as it is then, and a window
// may vanish between two requests.
std::string titleOf(Display* dpy, Window window)
{
    std::string title;
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) && name) {
        title = name;
        XFree(name);
        return title;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // Reached only when WM_NAME gave nothing. The length counts 32-bit units, so up to 4096 bytes
    // of title are read.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           utf8, &type, &format, &items, &left, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return title;
}

std::vector<Window> childrenOf(Display* dpy, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> list;
    // Children come in stacking order, bottom first, and the searches below inherit that order. A
    // window without children gives an empty list.
    if (XQueryTree(dpy, window, &root, &parent, &children, &n) && children) {
        list.assign(children, children + n);
        XFree(children);
    }
    return list;
}

// Depth first, the window itself before its children; the title must match in full. 0 if there is
// none.
Window findWindowByName(Display* dpy, Window from, const char* name)
{
    if (titleOf(dpy, from) == name)
        return from;
    for (Window child : childrenOf(dpy, from))
        if (Window found = findWindowByName(dpy, child, name))
            return found;
    return 0;
}

bool hasWmState(Display* dpy, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // Any type is accepted, as only the property's presence counts; a missing one comes back with
    // type None.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "WM_STATE", False), 0, 2, False,
                           AnyPropertyType, &type, &format, &items, &left, &data) != Success ||
        !data)
        return false;
    XFree(data);
    return type != None && items > 0;
}

Window clientOf(Display* dpy, Window top)
{
    std::vector<Window> queue = {top};
    // Breadth first, so the marked window nearest the top wins. The loop goes by index because the
    // insert below may move the queue's storage.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (hasWmState(dpy, queue[i]))
            return queue[i];
        const std::vector<Window> children = childrenOf(dpy, queue[i]);
        queue.insert(queue.end(), children.begin(), children.end());
    }
    return top;  // no window manager
}

std::vector<TopWindow> topWindows(Display* dpy)
{
    std::vector<TopWindow> windows;
    for (Window top : childrenOf(dpy, DefaultRootWindow(dpy))) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, top, &a) || a.map_state != IsViewable)
            continue;
        const Window client = clientOf(dpy, top);
        // The size is the outer window's, frame included, while the title is the client's.
        windows.push_back({top, client, a.width, a.height, titleOf(dpy, client)});
    }
    return windows;
}

Window topWindowTitled(Display* dpy, const std::string& prefix)
{
    // An empty prefix would match the first window whatever its title.
    if (prefix.empty())
        return 0;
    for (const TopWindow& w : topWindows(dpy))
        if (w.title.rfind(prefix, 0) == 0)
            return w.client;
    return 0;
}

Window largestTopWindow(Display* dpy, int minWidth)
{
    Window largest = 0;
    long area = 0;
    for (const TopWindow& w : topWindows(dpy))
        if (w.width > minWidth && long(w.width) * w.height > area) {
            area = long(w.width) * w.height;
            largest = w.client;
        }
    return largest;
}

std::string listTopWindows(Display* dpy, Window named, const std::string& name)
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focused, &revert);
    std::string list;
    // Gives, say, "A" 640x480 *, "B" 100x50 viewer: the star marks the focus, whether on the
    // client or its frame, and `name` follows the window `named`.
    for (const TopWindow& w : topWindows(dpy))
        list += (list.empty() ? "\"" : ", \"") + w.title + "\" " + std::to_string(w.width) + "x" +
                std::to_string(w.height) + (focused == w.client || focused == w.top ? " *" : "") +
                (w.client == named ? " " + name : "");
    return list.empty() ? "none" : list;
}

// For XSetErrorHandler(): Xlib's default handler ends the program on an error such as BadWindow,
// which a window closing between two requests is enough to cause.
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
    // The event mask brings the message to the window manager, which selects these events on the
    // root. Nothing is flushed here, so it leaves with the next flush or round trip.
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
    // Asking about a window that is gone raises an X error, so a handler that returns, such as
    // ignoreXErrors(), has to be installed.
    return wm && XGetWindowAttributes(dpy, wm, &a) ? wm : 0;
}

bool windowManagerTakesWindows(Display* dpy, int timeoutMs)
{
    // Due at once, so the first pass maps a probe.
    auto nextProbe = timing::Clock::now();
    std::vector<Window> probes;
    const bool taken = timing::waitUntil(
        [&] {
            // A window mapped while the manager still starts may be lost for
            // good, so a new one every second until one is taken.
            if (timing::Clock::now() >= nextProbe) {
                Window probe =
                    XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
                XMapWindow(dpy, probe);
                XSync(dpy, False);
                probes.push_back(probe);
                nextProbe = timing::after(1000);
            }
            // Older probes are checked too, since the manager may take one after a newer one was
            // mapped.
            return std::any_of(probes.begin(), probes.end(),
                               [dpy](Window probe) { return hasWmState(dpy, probe); });
        },
        timeoutMs);
    // Probes go whether or not one was taken, and the XSync() has them destroyed before the caller
    // lists windows.
    for (Window probe : probes)
        XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return taken;
}
