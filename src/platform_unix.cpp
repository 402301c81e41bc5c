// SPDX-License-Identifier: MIT
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform.h"
#include "window_icon.h"

namespace {

// Started with a standard descriptor closed (`pelk-viewer >&-`), the next
// open() would hand that number to the X connection, and the echo would be
// written into the X protocol stream. /dev/null keeps the number taken.
void occupyClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

void prepareProcess()
{
    occupyClosedStandardDescriptors();
    // A console that goes away must not take the viewer with it: a failed
    // echo is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
}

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
