// SPDX-License-Identifier: MIT
// The display of a session: Xvfb, the connection, openbox.
#include "support/session_display.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "support/timing.h"
#include "support/xwindow.h"

// Brings up the X display a session needs and takes it down again. Both start() overloads only
// wrap the making of a server in a lambda and hand it to connect(), which calls it just when no
// display name was given. The connection is opened next, and openbox comes last because it needs
// the display's name.
bool SessionDisplay::start(const std::string& name, bool windowManager, const std::string& screen)
{
    return connect(
        name, windowManager, [&] { return std::make_unique<XServer>(screen); }, "Xvfb");
}

bool SessionDisplay::start(const std::string& name, bool windowManager,
                           const XServerOptions& server)
{
    return connect(
        name, windowManager, [&] { return std::make_unique<XServer>(server); },
        serverName(server.kind));
}

bool SessionDisplay::connect(const std::string& name, bool windowManager,
                             const std::function<std::unique_ptr<XServer>()>& makeServer,
                             const char* serverKind)
{
    name_ = name;
    if (name_.empty()) {
        server_ = makeServer();
        if (server_->display().empty()) {
            failure_ = serverKind + std::string(" did not start");
            return false;
        }
        name_ = server_->display();
    }
    dpy_ = XOpenDisplay(name_.c_str());
    if (!dpy_) {
        failure_ = "cannot open " + name_;
        return false;
    }
    // Windows of other programs may go at any moment while the session
    // looks at them.
    XSetErrorHandler(ignoreXErrors);
    if (!windowManager)
        return true;
    wm_ = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_});
    const bool up = timing::waitUntil([this] { return supportingWindowManager(dpy_) != 0; }, 10000);
    // The second check runs only once the first has passed, so `up` tells which of the two failed.
    if (!up || !windowManagerTakesWindows(dpy_, 10000)) {
        failure_ = up ? "openbox did not take a new window" : "openbox did not start";
        return false;
    }
    return true;
}

// The connection is closed here in the body, before the members are destroyed and server_ with
// them.
SessionDisplay::~SessionDisplay()
{
    for (int fd : {wm_.out, wm_.err})
        if (fd >= 0)
            close(fd);
    stop(wm_.pid);
    if (dpy_)
        XCloseDisplay(dpy_);
}

void SessionDisplay::killServer()
{
    if (dpy_)
        XCloseDisplay(dpy_);
    // Null keeps the destructor from closing the connection twice.
    dpy_ = nullptr;
    // Null when start() was given a display name; then only the connection goes.
    if (server_)
        server_->crash();
}

bool SessionDisplay::killWindowManager()
{
    if (wm_.pid <= 0)
        return false;
    kill(wm_.pid, SIGKILL);
    waitpid(wm_.pid, nullptr, 0);
    // The pid is reaped and may be reused, so neither a second call nor the destructor may signal
    // it.
    wm_.pid = -1;
    return true;
}
