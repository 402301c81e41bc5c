// SPDX-License-Identifier: MIT
// The X11 half of the platform seam, in this process: the error handler
// that prepareDrawing() installs lets a software driver's read-back fault
// pass, and hands every other error on to the handler that was there.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

struct XError {
    int code;
    int request;
};
std::vector<XError> handedOn;

int recordError(Display*, XErrorEvent* error)
{
    handedOn.push_back({error->error_code, error->request_code});
    return 0;
}

// While it lives, the recorder is the handler below the viewer's; then
// Xlib's default is again, as at start-up.
class RecorderBelowTheViewersHandler {
public:
    RecorderBelowTheViewersHandler()
    {
        handedOn.clear();
        XSetErrorHandler(recordError);
        prepareDrawing();
    }
    ~RecorderBelowTheViewersHandler()
    {
        XSetErrorHandler(nullptr);
        prepareDrawing();
    }
    RecorderBelowTheViewersHandler(const RecorderBelowTheViewersHandler&) = delete;
    RecorderBelowTheViewersHandler& operator=(const RecorderBelowTheViewersHandler&) = delete;
};

}  // namespace

TEST(XErrors, OnlyTheReadBackFaultIsLetPass)
{
    Display* dpy = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    ASSERT_TRUE(dpy && window) << "no current GLX window";
    XSync(dpy, False);
    RecorderBelowTheViewersHandler recorder;

    // A window that is gone: BadWindow, which must reach the handler below.
    const Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    XMapWindow(dpy, gone);
    XSync(dpy, False);
    // What softpipe's read-back does with a window partly off the screen: an
    // XGetImage beyond the window, BadMatch on X_GetImage, which must not.
    XImage* image = XGetImage(dpy, window, 0, 0, 4000, 4000, AllPlanes, ZPixmap);
    XSync(dpy, False);
    EXPECT_EQ(image, nullptr) << "the read-back beyond the window did not fail";
    if (image)
        XDestroyImage(image);

    std::string seen;
    for (const XError& e : handedOn)
        seen += (seen.empty() ? " " : ", ") + std::string("error ") + std::to_string(e.code) +
                " of request " + std::to_string(e.request);
    EXPECT_TRUE(handedOn.size() == 1 && handedOn[0].code == BadWindow &&
                handedOn[0].request == X_MapWindow)
        << "errors handed on: expected BadWindow (" << BadWindow << ") of X_MapWindow ("
        << X_MapWindow << ") alone, seen" << (seen.empty() ? " none" : seen);
}
