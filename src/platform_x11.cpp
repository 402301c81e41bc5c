// SPDX-License-Identifier: MIT
// The X11 half of the platform seam: the window named for the desktop, a
// software driver's read-back faults lived through, full screen with no
// window manager.
#include <GL/glut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform.h"
#include "window_icon.h"

namespace {

XErrorHandler previousHandler = nullptr;

// Mesa's software read-back (softpipe's XGetSubImage) fails with BadMatch
// while part of the window is off the screen, and the frame is drawn all
// the same; Xlib's default handler would end the program for it. Every
// other error goes on to the handler that was there before.
int passSoftwareReadBackFaults(Display* dpy, XErrorEvent* error)
{
    if (error->error_code == BadMatch && error->request_code == X_GetImage)
        return 0;
    return previousHandler ? previousHandler(dpy, error) : 0;
}

int ignoreError(Display*, XErrorEvent*) { return 0; }

// The window that `property` on `window` names; 0 where there is none, or
// `window` itself is gone (BadWindow, kept from the handlers).
Window namedWindow(Display* dpy, Window window, Atom property)
{
    XSync(dpy, False);
    XErrorHandler handler = XSetErrorHandler(ignoreError);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(dpy, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items,
                           &left, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && items == 1)
            named = Window(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    XSync(dpy, False);
    XSetErrorHandler(handler);
    return named;
}

// A window manager runs: an EWMH one names its own window on the root
// (one that was killed leaves the root naming a window that is gone), and
// any other has put the window into a frame of its own.
bool windowManagerRuns(Display* dpy, Window window)
{
    const Window root = DefaultRootWindow(dpy);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = namedWindow(dpy, root, check);
    if (named && namedWindow(dpy, named, check) == named)
        return true;
    Window treeRoot = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, window, &treeRoot, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

}  // namespace

void nameWindow()
{
    // The toolkit keeps its X connection and window to itself; the current
    // GLX context leads to both without sending anything to GL.
    Display* dpy = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (!dpy || !window)
        return;

    // Docks and task switchers match the class to the desktop file's
    // StartupWMClass, and so to its name and icon.
    char name[] = "pelk-viewer";
    XClassHint hint{name, name};
    XSetClassHint(dpy, window, &hint);

    // _NET_WM_PID names a process only together with the host it runs on.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        XTextProperty machine{};
        char* hosts[] = {host};
        if (XStringListToTextProperty(hosts, 1, &machine)) {
            XSetWMClientMachine(dpy, window, &machine);
            XFree(machine.value);
        }
        // Format-32 property data travels as longs, whatever their width.
        long pid = getpid();
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }

    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(windowIcon),
                    static_cast<int>(windowIconLength));
    XFlush(dpy);
}

void prepareDrawing()
{
    // Once only: handing errors on to itself would never end.
    XErrorHandler before = XSetErrorHandler(passSoftwareReadBackFaults);
    if (before != passSoftwareReadBackFaults)
        previousHandler = before;
}

void enterFullScreen()
{
    Display* dpy = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    // Asked at each press: a window manager may have started or gone since
    // the toolkit chose its way at start-up.
    if (!dpy || !window || windowManagerRuns(dpy, window)) {
        glutFullScreen();
        return;
    }
    // The toolkit's own way without one moves the window by minus its
    // position, as if it sat in a frame. The screen's size now: RandR may
    // have changed it since the connection was made.
    XWindowAttributes root{};
    XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root);
    XWindowChanges to{};
    to.width = root.width;
    to.height = root.height;
    to.stack_mode = Above;
    XConfigureWindow(dpy, window, CWX | CWY | CWWidth | CWHeight | CWStackMode, &to);
    XFlush(dpy);
}
