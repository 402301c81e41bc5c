// SPDX-License-Identifier: MIT
// The X display a session's program runs on, for every session: a private
// Xvfb (or a display that is already there), the session's connection to
// it, and openbox on it when asked.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/xserver.h"

class SessionDisplay {
public:
    SessionDisplay() = default;
    ~SessionDisplay();
    SessionDisplay(const SessionDisplay&) = delete;
    SessionDisplay& operator=(const SessionDisplay&) = delete;

    // Connects to the display `name` names, or where it is empty to a
    // server of its own: an Xvfb of `screen` ("WIDTHxHEIGHTxDEPTH"), or the
    // one `server` describes; then with windowManager starts openbox and
    // waits until it takes new windows. False, and failure() says why, if a
    // step failed.
    bool start(const std::string& name, bool windowManager,
               const std::string& screen = XServer::defaultScreen);
    bool start(const std::string& name, bool windowManager, const XServerOptions& server);

    Display* display() const { return dpy_; }
    const std::string& name() const { return name_; }  // ":N"
    const std::string& failure() const { return failure_; }

    // Faults of the desktop. The server goes at once, as in a crash, after
    // the connection (Xlib ends the process on a lost one): display() is
    // null after it. The window manager is killed and waited for (false:
    // none ran).
    void killServer();
    bool killWindowManager();

private:
    bool connect(const std::string& name, bool windowManager,
                 const std::function<std::unique_ptr<XServer>()>& makeServer,
                 const char* serverKind);

    std::unique_ptr<XServer> server_;
    std::string name_;
    Display* dpy_ = nullptr;
    Child wm_;
    std::string failure_;
};
