// SPDX-License-Identifier: MIT
// The X11 half of the platform seam: the window named for the desktop.
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform.h"
#include "window_icon.h"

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
