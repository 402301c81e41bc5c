// SPDX-License-Identifier: MIT
// The in-process tests' window and main(): the toolkit on a private Xvfb,
// and a window manager as far as the platform layer asks for one.
#include "toolkit.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "echo.h"
#include "gl_recorder.h"
#include "toolkit_window.h"
#include "viewer.h"
#include "xserver.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        server_ = std::make_unique<XServer>();
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server_->display().c_str(), 1);

        ASSERT_TRUE(openShownWindow("viewer-tests")) << "the test window was never shown";
        init();
    }

    void TearDown() override
    {
        // Let go of the display before the server goes, or the toolkit
        // takes the lost connection as fatal.
        glutExit();
        server_.reset();
    }

private:
    std::unique_ptr<XServer> server_;
};

}  // namespace

void resetViewer()
{
    ignoreRepeats = false;
    lbuttonDown = false;
    fullscreen = false;
    shaded = false;
    yRotate = 0.0f;
    glutIgnoreKeyRepeat(0);
    init();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    recorder::fakeModifiers(-1);
    recorder::holdWindowRequests(false);
    echoKeysAsUtf8(false);
}

struct PretendWindowManager::X {
    Display* dpy;
    Window window;
};

PretendWindowManager::PretendWindowManager()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    const Window root = DefaultRootWindow(dpy);
    const Window window = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window w : {root, window})
        XChangeProperty(dpy, w, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(dpy, False);
    x_ = std::make_unique<X>(X{dpy, window});
}

PretendWindowManager::~PretendWindowManager()
{
    if (!x_)
        return;
    XDeleteProperty(x_->dpy, DefaultRootWindow(x_->dpy),
                    XInternAtom(x_->dpy, "_NET_SUPPORTING_WM_CHECK", False));
    XCloseDisplay(x_->dpy);  // the window goes with the connection
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
    return RUN_ALL_TESTS();
}
