// SPDX-License-Identifier: MIT
// A viewer on an X server driven from outside: its start, input, output and end.
#include "viewer_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "support/oracle.h"
#include "support/timing.h"
#include "support/x11_input.h"
#include "support/xwindow.h"

using namespace std::string_literals;
using timing::after;
using timing::Clock;
using timing::pause;
using timing::settledValue;
using timing::waitUntil;

// getenv() gives null only for an unset name, so a PELK_VIEWER that is set but empty is returned
// as an empty path and the default is not used.
std::string viewerPath()
{
    const char* path = std::getenv("PELK_VIEWER");
    return path ? path : pelkViewerDefault;
}

SessionOptions& SessionOptions::underWine(const std::string& prefix)
{
    // Assigned, not appended: an earlier wrapper is lost, and a withWrapper() after this call
    // would drop wine. The full command becomes env, its two entries, wine, the viewer, then the
    // viewer's arguments.
    wrapper = {"env", "WINEPREFIX=" + prefix, "WINEDEBUG=-all", "wine"};
    separateMoves = true;
    return set(platform, Platform::Windows);
}

ViewerSession::ViewerSession(const SessionOptions& options) : separateMoves_(options.separateMoves)
{
    // A step that fails says why in failure_, and the session goes no further.
    if (!choosePlatform(options) || !startDisplay(options))
        return;
    // Reports nothing itself: a viewer that dies at once is noticed by awaitWindow(), which polls
    // for its end as well as for its window.
    startViewer(options);
    if (awaitWindow(options.startTimeoutMs))
        awaitFirstFrame(options.startTimeoutMs);
}

bool ViewerSession::choosePlatform(const SessionOptions& options)
{
    // A platform set in the options wins and the variable is not even read, so a bad name there
    // fails only sessions that leave the platform open.
    if (options.platform) {
        platform_ = *options.platform;
    } else if (const char* named = std::getenv("PELK_VIEWER_PLATFORM")) {
        // The builds that run on an X server.
        const PlatformRow* row = platformByOption(named, false);
        if (!row) {
            failure_ = "PELK_VIEWER_PLATFORM=" + std::string(named) + " is none of " +
                       platformOptions(false);
            return false;
        }
        platform_ = row->platform;
    }
    return true;
}

bool ViewerSession::startDisplay(const SessionOptions& options)
{
    if (display_.start(options.displayName, options.windowManager, options.server))
        return true;
    failure_ = display_.failure();
    return false;
}

void ViewerSession::startViewer(const SessionOptions& options)
{
    // displayEnv counts only together with a displayName; on a private server the viewer gets that
    // server's DISPLAY instead. The entries of options.env follow in both cases.
    std::vector<std::string> env = options.displayName.empty()
                                       ? std::vector<std::string>{"DISPLAY=" + display_.name()}
                                       : options.displayEnv;
    std::vector<std::string> command = options.wrapper;
    command.push_back(options.viewer.empty() ? viewerPath() : options.viewer);
    command.insert(command.end(), options.args.begin(), options.args.end());
    env.insert(env.end(), options.env.begin(), options.env.end());
    // The sanitizer build's tests name a library to preload into the viewer
    // alone, never into the servers and window managers.
    if (const char* preload = std::getenv("PELK_VIEWER_PRELOAD"))
        env.push_back("LD_PRELOAD="s + preload);
    viewer_ = spawn(command, env, options.stdoutFd, options.closedFd);
    // There is no pipe to set up when stdoutFd took the output.
    if (viewer_.out >= 0)
        fcntl(viewer_.out, F_SETFL, O_NONBLOCK);
    // Non-blocking because errors() reads until nothing is left; on a blocking pipe it would hang
    // for as long as the viewer lives and stays silent.
    fcntl(viewer_.err, F_SETFL, O_NONBLOCK);
}

bool ViewerSession::awaitWindow(int timeoutMs)
{
    // Each round looks for the window first and asks for the viewer's end only if there is none.
    // reap(0) must run before ending_.code is read, since it is what fills ending_. A viewer
    // killed by a signal stops the wait too, as its code is the signal's number and so not 0.
    waitUntil(
        [&] {
            window_ = findWindowByName(dpy(), DefaultRootWindow(dpy()), oracle::windowTitle);
            // One that failed is not waited for; a wrapper may end with
            // status 0 once it has started the viewer (wine's start does).
            return window_ || (reap(0).kind != Ending::Running && ending_.code != 0);
        },
        timeoutMs);
    if (window_)
        return true;
    // errors() empties the pipe into this message, so a later call does not give the same text
    // again.
    failure_ = "the viewer's window did not appear" +
               (ending_.kind == Ending::Running ? ""s : " (it ended: " + show(ending_) + ")") +
               "; standard error: " + errors();
    return false;
}

bool ViewerSession::awaitFirstFrame(int timeoutMs)
{
    // The first frame clears to white.
    const Rgb white =
        rgb(oracle::startBackground.r, oracle::startBackground.g, oracle::startBackground.b);
    // viewable() comes first so that no pixel is asked of a window that is not mapped yet.
    if (waitUntil([&] { return viewable() && near(pixel(2, 2), white); }, timeoutMs))
        return true;
    std::ostringstream seen;
    seen << pixel(2, 2);
    failure_ = "the viewer's window was never drawn white: at (2, 2) " + seen.str();
    return false;
}

// A viewer already reaped must not be stopped: its pid is free again and may belong to another
// process. display_ is destroyed after this body, so the viewer goes before its private server
// does.
ViewerSession::~ViewerSession()
{
    if (viewer_.pid > 0 && ending_.kind == Ending::Running)
        stop(viewer_.pid);
    for (int fd : {viewer_.out, viewer_.err})
        if (fd >= 0)
            close(fd);
}

void ViewerSession::closeStdoutPipe()
{
    if (viewer_.out >= 0)
        close(viewer_.out);
    // -1 marks the pipe as gone: readMore() then gives up at once, and the destructor does not
    // close the same number twice, which by then could be another open file.
    viewer_.out = -1;
}

void ViewerSession::sync() const { XSync(dpy(), False); }

Geometry ViewerSession::geometry() { return x11::placeOf(dpy(), window_); }

Geometry ViewerSession::screen()
{
    // The root's size now: DisplayWidth() keeps the size at connection.
    XWindowAttributes root{};
    XGetWindowAttributes(dpy(), DefaultRootWindow(dpy()), &root);
    return {0, 0, root.width, root.height};
}

std::vector<Rgb> ViewerSession::pixels(int x, int y, int width, int height)
{
    return x11::pixels(dpy(), window_, x, y, width, height);
}

bool ViewerSession::viewable() const
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy(), window_, &a) && a.map_state == IsViewable;
}

Geometry ViewerSession::settledGeometry(int stillMs, int timeoutMs)
{
    // Every change starts the wait anew. With stillMs 300, a window that last moves 200 ms after
    // the call is reported at about 500 ms.
    return settledValue([this] { return geometry(); }, stillMs, timeoutMs);
}

std::string ViewerSession::property(const char* name, Atom type) const
{
    Atom actual;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    std::string value;
    // The length counts 32-bit units, so up to 4 MiB are read. A missing property, or one of
    // another type than asked, leaves the value empty.
    if (XGetWindowProperty(dpy(), window_, XInternAtom(dpy(), name, False), 0, 1 << 20, False, type,
                           &actual, &format, &items, &left, &data) == Success &&
        data) {
        // Xlib hands out format 32 as an array of long, even where long has 64 bits, hence the
        // cast. A property of another type comes with no items, so the count is checked before the
        // first is read.
        if (format == 8)
            value.assign(reinterpret_cast<char*>(data), items);
        else if (format == 32 && items >= 1)
            value = std::to_string(reinterpret_cast<unsigned long*>(data)[0]);
        XFree(data);
    }
    return value;
}

void ViewerSession::focus()
{
    XRaiseWindow(dpy(), window_);
    // The window must be viewable here, or the server answers with a BadMatch error.
    XSetInputFocus(dpy(), window_, RevertToParent, CurrentTime);
    sync();
}

void ViewerSession::activate()
{
    sendToRoot(dpy(), window_, "_NET_ACTIVE_WINDOW", 2, CurrentTime);  // 2: as a user's click
    sync();
}

void ViewerSession::pointer(int x, int y)
{
    // Asked anew for each move, as the window may have moved since. For a window at (100, 50),
    // pointer(2, 3) goes to (102, 53) on the screen.
    Geometry g = geometry();
    x11::moveTo(dpy(), g.x + x, g.y + y);
    if (separateMoves_)
        tap("Shift_R");  // the viewer echoes nothing for a lone modifier
}

void ViewerSession::press(const char* keysym) { x11::key(dpy(), keysym, true); }

void ViewerSession::release(const char* keysym) { x11::key(dpy(), keysym, false); }

void ViewerSession::buttonDown(unsigned button) { x11::button(dpy(), button, true); }

void ViewerSession::buttonUp(unsigned button) { x11::button(dpy(), button, false); }

void ViewerSession::setAutoRepeat(unsigned delayMs, unsigned intervalMs)
{
    x11::autoRepeat(dpy(), delayMs, intervalMs);
}

std::string ViewerSession::setLayout(const std::string& layout, const std::string& variant)
{
    return x11::setLayout(display_.name(), layout, variant);
}

void ViewerSession::pressAt(const char* place) { x11::keyAt(dpy(), place, true); }

void ViewerSession::releaseAt(const char* place) { x11::keyAt(dpy(), place, false); }

// False stands for a time-out, a closed pipe, end of file and a read error alike; callers that
// must tell them apart ask for the viewer's end. At end of file poll() returns at once, so false
// can come long before timeoutMs.
bool ViewerSession::readMore(int timeoutMs)
{
    if (viewer_.out < 0)
        return false;
    pollfd p{viewer_.out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[65536];
    ssize_t n = read(viewer_.out, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    output_.append(buffer, std::size_t(n));
    return true;
}

std::size_t ViewerSession::awaitOutput(const std::string& text, Clock::time_point end)
{
    // After a miss the search resumes text.size() - 1 characters before the end, where a match may
    // have begun. With 10 characters read and a text of 4, it goes on from position 7.
    for (std::size_t from = 0;;) {
        std::size_t at = output_.find(text, from);
        if (at != std::string::npos)
            return at;
        // Only what comes next can complete it: no need to search again
        // what has been searched.
        from = output_.size() >= text.size() ? output_.size() - text.size() + 1 : 0;
        // Checked only after the search, so text already in output_ is found even with no time
        // left. Less than a whole millisecond counts as none, and then nothing more is read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !readMore(int(left.count())))
            return std::string::npos;
    }
}

std::string ViewerSession::readUntil(const std::string& text, int timeoutMs)
{
    std::size_t at = awaitOutput(text, after(timeoutMs));
    // The marker makes a failed comparison show what was awaited. All that was read goes with it,
    // so the next call starts from an empty output_; this branch is also taken early when the pipe
    // ends.
    if (at == std::string::npos) {
        std::string all;
        all.swap(output_);
        return all + "[no " + text + " within " + std::to_string(timeoutMs) + " ms]";
    }
    // What follows the text stays for the next call: with "a" and "b" on two lines, awaiting the
    // first line leaves the second in output_.
    std::string read = output_.substr(0, at + text.size());
    output_.erase(0, at + text.size());
    return read;
}

std::string ViewerSession::drain(int timeoutMs)
{
    // Between reads, a pause for a pipe at its end whose viewer is not yet.
    waitUntil(
        [this] {
            // The end is asked for only when 50 ms brought nothing, so a viewer that keeps writing
            // is read without a pause.
            if (readMore(50) || waitForEnd(0).kind == Ending::Running)
                return false;
            // The viewer may have written its last output after the read above came back empty and
            // before it ended, so the pipe is emptied once more.
            while (readMore(0)) {
            }
            return true;
        },
        timeoutMs, 10);
    std::string all;
    all.swap(output_);
    return all;
}

Ending ViewerSession::waitForEnd(int timeoutMs) { return reap(timeoutMs); }

Ending ViewerSession::reap(int timeoutMs)
{
    // A child's status can be collected only once, so the first one found is kept and given to
    // every later caller.
    if (ending_.kind != Ending::Running || viewer_.pid <= 0)
        return ending_;
    const int status = ::waitFor(viewer_.pid, timeoutMs);
    if (status == -1)
        return ending_;
    // The code's meaning depends on the kind: a signal number for Killed, the exit status for
    // Exited.
    if (WIFSIGNALED(status))
        ending_ = {Ending::Killed, WTERMSIG(status)};
    else
        ending_ = {Ending::Exited, WEXITSTATUS(status)};
    return ending_;
}

void ViewerSession::closeThroughWindowManager()
{
    // The time comes first and the source second here, the reverse of _NET_ACTIVE_WINDOW in
    // activate().
    sendToRoot(dpy(), window_, "_NET_CLOSE_WINDOW", CurrentTime, 2);  // 2: as a pager's click
    sync();
}

void ViewerSession::closeWithDeleteWindow()
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.format = 32;
    e.xclient.message_type = XInternAtom(dpy(), "WM_PROTOCOLS", False);
    e.xclient.data.l[0] = long(XInternAtom(dpy(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(dpy(), window_, False, NoEventMask, &e);
    sync();
}

std::string ViewerSession::errors()  // NOLINT(readability-make-member-function-const): reads a pipe
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    // What is read is gone from the pipe, so each call gives only what has come since the one
    // before.
    while (viewer_.err >= 0 && (n = read(viewer_.err, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    return text;
}

void ViewerSession::killXServer() { display_.killServer(); }

void ViewerSession::killWindowManager()
{
    if (!display_.killWindowManager())
        return;
    // The server hands the window back to the root only once it has seen the
    // connection close, some time after the process is gone; input sent
    // before that could be lost with the focus of the unmapped frame.
    waitUntil(
        [this] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            // Only the parent is wanted, but Xlib allocates the list of children as well, and each
            // round must free it.
            if (XQueryTree(dpy(), window_, &root, &parent, &children, &n) && children)
                XFree(children);
            XWindowAttributes a{};
            return parent == root && XGetWindowAttributes(dpy(), window_, &a) &&
                   a.map_state == IsViewable;
        },
        5000, 10);
}

bool ViewerSession::setScreenSize(int width, int height)
{
    Window root = DefaultRootWindow(dpy());
    XRRScreenResources* res = XRRGetScreenResources(dpy(), root);
    if (!res || res->noutput < 1 || res->ncrtc < 1) {
        if (res)
            XRRFreeScreenResources(res);
        return false;
    }
    // The first output and the first CRTC stand for the whole screen, with the mode placed at (0,
    // 0).
    RROutput output = res->outputs[0];
    RRMode mode = 0;
    for (int i = 0; i < res->nmode; ++i)
        if (int(res->modes[i].width) == width && int(res->modes[i].height) == height)
            mode = res->modes[i].id;
    if (!mode) {
        // A mode lives as long as the connection that made it: ours.
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info{};
        info.width = unsigned(width);
        info.height = unsigned(height);
        info.name = name.data();
        info.nameLength = unsigned(name.size());
        mode = XRRCreateMode(dpy(), root, &info);
        // The output must list the mode before the CRTC can be set to it with that output.
        XRRAddOutputMode(dpy(), output, mode);
    }
    // The screen must hold the output's mode at every step: shrink the mode
    // first and then the screen, or grow the screen first.
    auto screenTo = [&] {
        // The last two arguments are millimetres, for 96 pixels to the inch: 1280x1024 gives
        // 338x270, as the division rounds down. Multiplying first keeps the fraction from becoming
        // 0.
        XRRSetScreenSize(dpy(), root, width, height, width * 254 / 960, height * 254 / 960);
    };
    XWindowAttributes now{};
    XGetWindowAttributes(dpy(), root, &now);  // DisplayWidth() keeps the size at connection
    bool growing = width > now.width || height > now.height;
    if (growing)
        screenTo();
    Status s = XRRSetCrtcConfig(dpy(), res, res->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                &output, 1);
    if (!growing)
        screenTo();
    XRRFreeScreenResources(res);
    // The requests without a reply report a refusal only as an X error; syncing makes such an
    // error arrive here and not in a later call. The result tells of the CRTC alone.
    sync();
    return s == Success;
}
