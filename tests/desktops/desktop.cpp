// SPDX-License-Identifier: MIT
// Starting one desktop of the matrix headless, and stopping all it started.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "desktop.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "support/timing.h"
#include "support/xwindow.h"

using timing::waitUntil;

namespace {

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again without end. `from` must not be empty, as that would match forever.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The command with both its output streams appended to `file`: a pipe
// nobody drains would stall a chatty desktop.
std::vector<std::string> logged(const std::string& file, const std::vector<std::string>& command)
{
    // The second "sh" becomes $0, and "$@" passes the command's arguments on unsplit. Because of
    // exec the shell turns into the command, so waiting for the process or signalling it reaches
    // the command itself. `file` stands unquoted in the script and must hold no blanks or shell
    // characters.
    std::vector<std::string> full{"sh", "-c", "exec \"$@\" >>" + file + " 2>&1", "sh"};
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

// Processes whose environment names this HOME: everything the desktop
// started, however it detached from its process group.
std::vector<pid_t> processesWithHome(const std::string& home)
{
    std::vector<pid_t> found;
    const std::string entry = "HOME=" + home;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename();
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        // Entries that are not wholly a number, such as "self", are no processes. This process is
        // left out so that the destructor never kills the test itself.
        if (*end || pid <= 0 || pid == getpid())
            continue;
        // The entries in environ are separated by null bytes. Comparing whole entries keeps a HOME
        // that merely begins with this one from matching.
        std::istringstream env(readFile(process.path() / "environ"));
        for (std::string e; std::getline(env, e, '\0');)
            if (e == entry) {
                found.push_back(pid_t(pid));
                break;
            }
    }
    return found;
}

}  // namespace

void PrintTo(const DesktopKind& kind, std::ostream* out) { *out << kind.name; }

Desktop::Desktop(const DesktopKind& kind) : kind_(kind)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // home_ stays empty, and the destructor takes that to mean there is nothing to clean up.
    char dir[] = "/tmp/pelk-desktop-XXXXXX";
    if (!mkdtemp(dir)) {
        failure_ = "cannot make a HOME";
        return;
    }
    home_ = dir;
    const std::string runtime = home_ + "/run";
    // XDG_RUNTIME_DIR is expected to be open to its owner alone.
    mkdir(runtime.c_str(), 0700);
    // The process id keeps the socket names of test programs running side by side apart.
    const std::string socket = "pelk-" + std::to_string(getpid());

    // Told where its Xwayland is, the compositor's session command passes
    // that on and then lives as long as the test wants the session.
    writeFile(home_ + "/hold",
              "#!/bin/sh\n"
              "printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" >" +
                  home_ +
                  "/display.new\n"
                  "mv " +
                  home_ + "/display.new " + home_ +
                  "/display\n"
                  "while [ ! -e " +
                  home_ + "/stop ] && kill -0 " + std::to_string(getpid()) +
                  " 2>/dev/null; do sleep 0.1; done\n",
              0755);
    if (kind.i3Config)
        writeFile(home_ + "/i3.config", kind.i3Config);

    std::vector<std::string> command;
    // Placeholders may stand anywhere in an argument, except {kwin_wayland}, which must be the
    // whole of it. An argument "{runtime}" becomes the HOME's path followed by "/run".
    for (const std::string& arg : kind.command) {
        std::string a = replaced(arg, "{home}", home_);
        a = replaced(a, "{runtime}", runtime);
        a = replaced(a, "{socket}", socket);
        a = replaced(a, "{config}", home_ + "/i3.config");
        a = replaced(a, "{log}", home_ + "/desktop.log");
        a = replaced(a, "{hold}", home_ + "/hold");
        if (a == "{kwin_wayland}") {
            // The installed binary carries a file capability that a
            // container may refuse to grant; a plain copy has none.
            a = home_ + "/kwin_wayland";
            std::error_code error;
            std::filesystem::copy_file("/usr/bin/kwin_wayland", a, error);
        }
        command.push_back(a);
    }
    // This HOME is also the mark by which processesWithHome() later finds whatever the desktop
    // left behind.
    std::vector<std::string> env{"HOME=" + home_, "XDG_RUNTIME_DIR=" + runtime};
    env.insert(env.end(), kind.env.begin(), kind.env.end());

    bool up = false;
    switch (kind.launch) {
    case Launch::X11WindowManager: up = startX11WindowManager(command, env); break;
    case Launch::Compositor: up = startCompositor(command, env); break;
    case Launch::Weston: up = startWeston(command, env); break;
    }
    // A start function that knows the reason has already set failure_; the general line is only
    // for one that returned false without it. The log is added here, once, for every kind of
    // launch.
    if (!up && failure_.empty())
        failure_ = std::string(kind.name) + " did not start";
    if (!failure_.empty())
        failure_ += "; its log:\n" + log();
}

bool Desktop::startX11WindowManager(const std::vector<std::string>& command,
                                    const std::vector<std::string>& env)
{
    xvfb_ = std::make_unique<XServer>("1920x1080x24");
    if (xvfb_->display().empty()) {
        failure_ = "Xvfb did not start";
        return false;
    }
    // Connecting before the window manager starts tells a server that cannot be reached from a
    // window manager that fails.
    if (!openDisplay(xvfb_->display(), ""))
        return false;
    std::vector<std::string> full;
    // dbus-run-session gives the command a session bus that ends with it.
    if (kind_.sessionBus)
        full = {"dbus-run-session", "--"};
    full.insert(full.end(), command.begin(), command.end());
    std::vector<std::string> withDisplay = env;
    withDisplay.push_back("DISPLAY=" + xvfb_->display());
    desktop_ = spawn(logged(home_ + "/desktop.log", full), withDisplay);
    return waitForWindowManager(kind_.ewmh);
}

// Polls every 50 ms, for up to 60 s, until `ready` holds or the desktop has ended, and puts
// `ended` or `late` into failure_. The callers' messages name the 60 s, so they must change with
// it.
bool Desktop::whileTheDesktopRuns(const std::function<bool()>& ready, const std::string& ended,
                                  const std::string& late)
{
    bool gone = false;
    const bool held = waitUntil(
        [&] {
            // Asked before the check for an end, so a desktop that is ready counts as up without a
            // look at its process.
            if (ready())
                return true;
            gone = waitFor(desktop_.pid, 0) != -1;
            return gone;
        },
        60000, 50);
    if (held && !gone)
        return true;
    // Its end has been collected, and the system may give the number to another process. With -1
    // the destructor neither waits for it nor signals it.
    if (gone)
        desktop_.pid = -1;
    failure_ = gone ? ended : late;
    return false;
}

bool Desktop::startCompositor(const std::vector<std::string>& command,
                              const std::vector<std::string>& env)
{
    desktop_ = spawn(logged(home_ + "/desktop.log", command), env);
    // The session command writes display.new and then renames it, so once this file exists both
    // its lines are complete.
    const std::string file = home_ + "/display";
    if (!whileTheDesktopRuns([&] { return access(file.c_str(), R_OK) == 0; },
                             std::string(kind_.name) + " ended before its session command ran",
                             "the session command did not run within 60 s"))
        return false;
    std::istringstream lines(readFile(file));
    std::string name, xauthority;
    // The first line is DISPLAY, the second XAUTHORITY. The second may be empty, and openDisplay()
    // then leaves the authority alone.
    std::getline(lines, name);
    std::getline(lines, xauthority);
    return openDisplay(name, xauthority) && waitForWindowManager(kind_.ewmh);
}

bool Desktop::startWeston(const std::vector<std::string>& command,
                          const std::vector<std::string>& env)
{
    // Its own log goes to desktop.log.
    desktop_ = spawn(logged(home_ + "/desktop.err", command), env);
    const std::string marker = "xserver listening on display ";
    std::string name;
    // Reads the whole log again at each poll and leaves in `name` everything after the marker. The
    // cut at the line's end comes afterwards: "xserver listening on display :1" and a newline give
    // ":1".
    const auto listening = [&] {
        const std::string text = readFile(home_ + "/desktop.log");
        const std::size_t at = text.find(marker);
        if (at != std::string::npos)
            name = text.substr(at + marker.size());
        return at != std::string::npos;
    };
    if (!whileTheDesktopRuns(listening, "weston ended before its Xwayland was listening",
                             "weston's Xwayland was not listening within 60 s"))
        return false;
    if (std::size_t eol = name.find_first_of("\r\n"); eol != std::string::npos)
        name.resize(eol);
    // Weston starts its Xwayland when the first client connects.
    return openDisplay(name, "") && waitForWindowManager(kind_.ewmh);
}

bool Desktop::openDisplay(const std::string& name, const std::string& xauthority)
{
    displayName_ = name;
    clientEnv_ = {"DISPLAY=" + name};
    // This has to come before XOpenDisplay, since Xlib looks up XAUTHORITY when it connects.
    // setenv changes it for the whole process, and it stays set after this desktop is gone.
    if (!xauthority.empty()) {
        clientEnv_.push_back("XAUTHORITY=" + xauthority);
        // This process is a client of that server too.
        setenv("XAUTHORITY", xauthority.c_str(), 1);
    }
    // Tried again every 100 ms for up to 30 s, as a server just started may not accept connections
    // yet.
    if (!waitUntil(
            [&] {
                dpy_ = XOpenDisplay(name.c_str());
                return dpy_ != nullptr;
            },
            30000, 100)) {
        failure_ = "cannot open " + name;
        return false;
    }
    // Xlib's default handler ends the process on any protocol error, such as a request for a
    // window that has just closed. The handler is shared by every connection in the process.
    XSetErrorHandler(ignoreXErrors);
    return true;
}

bool Desktop::waitForWindowManager(bool ewmh)
{
    const Window root = DefaultRootWindow(dpy_);
    auto managing = [&] {
        if (ewmh)
            return supportingWindowManager(dpy_) != 0;
        // Without EWMH, a window manager is the one client allowed to
        // redirect the root's children.
        XWindowAttributes a;
        // all_event_masks joins what all clients selected on the root; your_event_mask would show
        // only this connection's own.
        return XGetWindowAttributes(dpy_, root, &a) &&
               (a.all_event_masks & SubstructureRedirectMask);
    };
    bool ended = false;
    const bool managed = waitUntil(
        [&] {
            if (managing())
                return true;
            // Noticing the end here spares the rest of the 60 s and allows a more exact message
            // than the timeout's.
            ended = desktop_.pid > 0 && waitFor(desktop_.pid, 0) != -1;
            return ended;
        },
        60000, 50);
    if (managed && !ended)
        return true;
    if (ended) {
        // Already collected, so the destructor must not wait for this number or signal it.
        desktop_.pid = -1;
        failure_ = std::string(kind_.name) + " ended while starting";
    } else {
        failure_ = std::string(kind_.name) + " was not managing windows within 60 s";
    }
    return false;
}

// Weston's launch sends the output streams to desktop.err and its own log to desktop.log, while
// the other launches send their streams to desktop.log; joining both serves each of them.
std::string Desktop::log()
{
    return readFile(home_ + "/desktop.log") + readFile(home_ + "/desktop.err");
}

// The order matters: first this client's connection, then the desktop, then any process it left,
// then the Xvfb they may still be using, and last the HOME they may still be writing to.
Desktop::~Desktop()
{
    if (dpy_)
        XCloseDisplay(dpy_);
    if (desktop_.pid > 0) {
        // A compositor ends its session, and itself, when the session
        // command does; killed, it would leave its Xwayland's locks behind.
        if (kind_.launch == Launch::Compositor) {
            // The session command's loop looks for this file every 0.1 s. It also ends when the
            // test process is gone, so a test that crashes does not leave the session waiting.
            writeFile(home_ + "/stop", "");
            if (waitFor(desktop_.pid, 20000) != -1)
                desktop_.pid = -1;
        }
        // Ends the other launches, and a compositor still running after its 20 s.
        stop(desktop_.pid);
    }
    for (int fd : {desktop_.out, desktop_.err})
        if (fd >= 0)
            close(fd);
    if (home_.empty())
        return;
    std::vector<pid_t> left;
    // Detached processes get up to 5 s to finish by themselves. `left` then holds the last look,
    // so only those still there count as a failure.
    waitUntil(
        [&] {
            left = processesWithHome(home_);
            return left.empty();
        },
        5000, 50);
    if (!left.empty()) {
        std::string names;
        for (pid_t pid : left) {
            std::string cmd = readFile("/proc/" + std::to_string(pid) + "/cmdline");
            // cmdline separates its arguments with null bytes, so the part before the first is the
            // program alone: "sleep" for "sleep 0.1".
            names += " " + std::to_string(pid) + " (" + cmd.substr(0, cmd.find('\0')) + ")";
            kill(pid, SIGKILL);
        }
        // Leftovers fail the test even though they have just been killed, so that a desktop which
        // does not clean up after itself is noticed.
        ADD_FAILURE() << kind_.name << " left processes running:" << names;
    }
    xvfb_.reset();
    // With an error code remove_all reports a failed removal there instead of throwing, which in a
    // destructor would end the program.
    std::error_code error;
    std::filesystem::remove_all(home_, error);
}
