// SPDX-License-Identifier: MIT
// One Linux desktop started headless for one test: its own display (Xvfb,
// or the Xwayland of a Wayland compositor), its own HOME, XDG_RUNTIME_DIR
// and, where it wants one, session bus; stopped with every process it
// started when the object goes.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/xserver.h"

// How the viewer's window gets the keyboard there.
enum class Focus {
    Activate,       // _NET_ACTIVE_WINDOW, as a task bar asks for it
    FollowPointer,  // no EWMH: focus set directly, the pointer kept inside
    Untouched,      // any change of focus or pointer loses keys (weston's Xwayland)
};

// How a user's click on the close button reaches the window.
enum class Closing {
    NetCloseWindow,  // _NET_CLOSE_WINDOW to the root, which the desktop turns into a delete
    DeleteWindow,    // WM_DELETE_WINDOW straight to the window, where the desktop offers no other
};

enum class Launch {
    X11WindowManager,  // on a private Xvfb
    Compositor,        // a Wayland compositor whose COMMAND learns its Xwayland's DISPLAY
    Weston,            // weston, whose log names its Xwayland's display
};

struct DesktopKind {
    const char* name;     // test name and the results' key
    const char* title;    // as docs/desktops.md names it
    const char* package;  // Debian package whose version the results give
    Launch launch;
    std::vector<std::string> command;  // {home}, {runtime}, {socket}, {config} are filled in
    std::vector<std::string> env;      // extra environment entries for the desktop
    bool sessionBus;                   // a private bus for an X11 window manager
    bool ewmh;                         // announces itself through _NET_SUPPORTING_WM_CHECK
    Focus focus;
    Closing closing;
    bool tiling;                     // the desktop gives the window a tile, not its requested size
    bool smokeOnly;                  // maps, draws, one key, closes: no full screen
    const char* i3Config = nullptr;  // written to {config}
};
void PrintTo(const DesktopKind& kind, std::ostream* out);

class Desktop {
public:
    explicit Desktop(const DesktopKind& kind);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Empty when the desktop is up and its display open; otherwise why not.
    const std::string& failure() const { return failure_; }
    Display* display() const { return dpy_; }
    const std::string& displayName() const { return displayName_; }
    // The entries a client of this display needs (DISPLAY, XAUTHORITY).
    const std::vector<std::string>& clientEnv() const { return clientEnv_; }
    // What the desktop wrote to its standard error and log so far.
    std::string log();

private:
    bool startX11WindowManager(const std::vector<std::string>& command,
                               const std::vector<std::string>& env);
    bool startCompositor(const std::vector<std::string>& command,
                         const std::vector<std::string>& env);
    bool startWeston(const std::vector<std::string>& command, const std::vector<std::string>& env);
    bool openDisplay(const std::string& name, const std::string& xauthority);
    bool waitForWindowManager(bool ewmh);
    // Waits up to 60 s for `ready`; false, with `ended` or `late` as the
    // failure, where the desktop's process ended first or it never held.
    bool whileTheDesktopRuns(const std::function<bool()>& ready, const std::string& ended,
                             const std::string& late);

    const DesktopKind& kind_;
    std::string home_;  // a fresh directory, removed at the end
    std::unique_ptr<XServer> xvfb_;
    Child desktop_;
    Display* dpy_ = nullptr;
    std::string displayName_;
    std::vector<std::string> clientEnv_;
    std::string log_;
    std::string failure_;
};
