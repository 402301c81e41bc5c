// SPDX-License-Identifier: MIT
// The kit's first look at a target: its start, its window, its echo.
#include "preflight.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "support/process.h"
#include "support/timing.h"
#include "support/x11_input.h"
#include "support/xserver.h"
#include "support/xwindow.h"

using timing::after;
using timing::Clock;
using timing::pause;

// The title must match exactly: checkItStartsAndStaysUp compares it with ==, so a title with
// anything before or after it counts as another window.
const char* const windowTitle = "01~ Pelk Viewer";
const char* const notFlushed = "echo lines are not flushed: end each line with a flush";

namespace {

// A top-level window as a person would name it.
struct Seen {
    Window id;
    std::string title;
    Geometry place;
};

// The windows on the screen: the root's viewable children larger than a
// pixel (Wine keeps 1 x 1 ones of its own there).
std::vector<Seen> windowsOn(Display* dpy)
{
    std::vector<Seen> seen;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // A root without children gives a null list, which is an empty result here, the same as a
    // failed query.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) || !children)
        return seen;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        // A window can be destroyed between the tree query and this call; the call then returns 0
        // and the window is skipped. The area test drops 1 x 1 windows but keeps a 1 x 2 one.
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
            a.width * a.height > 1)
            seen.push_back(
                {children[i], titleOf(dpy, children[i]), x11::placeOf(dpy, children[i])});
    }
    XFree(children);
    return seen;
}

std::string named(const std::vector<Seen>& windows)
{
    std::string text;
    for (std::size_t i = 0; i < windows.size(); ++i)
        text += (i ? ", " : "") +
                (windows[i].title.empty() ? "an untitled window" : quoted(windows[i].title)) + " " +
                show(windows[i].place);
    return text;
}

// What the program wrote on standard error, its first lines.
std::string standardError(const std::string& text)
{
    if (text.empty())
        return "nothing on standard error";
    // The cut is by bytes, not lines: 400 bytes are shown whole, while 401 lose the last one and
    // gain the dots.
    std::string first = text.substr(0, 400);
    return "standard error: " + quoted(first) + (text.size() > first.size() ? "..." : "");
}

// Takes the raw status of a wait call, not an exit code, and so has to unpack it with the W
// macros: either the signal that killed the program or the code it exited with.
std::string howItEnded(int status)
{
    Ending e{Ending::Exited, 0};
    if (WIFSIGNALED(status))
        e = {Ending::Killed, WTERMSIG(status)};
    else
        e.code = WEXITSTATUS(status);
    return show(e);
}

// Whole milliseconds shown to one decimal: 1234 ms gives "1.2 s", and 40 ms gives "0.0 s".
std::string seconds(Clock::duration d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f s",
                  double(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) / 1000);
    return text;
}

// The program, its X server and our connection, ended in reverse.
class Run {
public:
    // Both early returns leave dpy_ null and start no program, so a caller must test display()
    // before it uses anything else.
    explicit Run(const std::vector<std::string>& command)
    {
        if (server_.display().empty())
            return;
        dpy_ = XOpenDisplay(server_.display().c_str());
        if (!dpy_)
            return;
        // Xlib's default handler ends the process on a protocol error, and a watched window can
        // vanish between two requests. The handler is set for the whole process and is not put
        // back.
        XSetErrorHandler(ignoreXErrors);
        std::vector<std::string> env = {"DISPLAY=" + server_.display()};
        // As every session starts the viewer (the sanitizer build's preload).
        if (const char* preload = std::getenv("PELK_VIEWER_PRELOAD"))
            env.push_back(std::string("LD_PRELOAD=") + preload);
        child_ = spawn(command, env);
        // Lets errors() collect what has been written so far without blocking while the program
        // still runs and holds its end open.
        fcntl(child_.err, F_SETFL, O_NONBLOCK);
    }
    // The body stops the program and closes the connection first; the members go afterwards, so
    // server_ outlives both of its clients.
    ~Run()
    {
        if (status_ == -1)
            stop(child_.pid);
        for (int fd : {child_.out, child_.err})
            if (fd >= 0)
                close(fd);
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    // A copy would stop the same process and close the same descriptors a second time.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Display* display() const { return dpy_; }
    bool ended()
    {
        // A process can be waited for successfully only once, so the first status is kept and
        // later calls answer from it.
        if (status_ == -1)
            status_ = waitFor(child_.pid, 0);
        return status_ != -1;
    }
    // Meaningful only once ended() has returned true; until then it is -1.
    int status() const { return status_; }
    std::string errors()
    {
        // Reading empties the pipe, so the text is accumulated and a later call still returns all
        // of it.
        errors_ += readAvailable(child_.err);
        return errors_;
    }

private:
    // Declared first, so it is built before the constructor needs its display and destroyed last.
    XServer server_;
    Display* dpy_ = nullptr;
    Child child_;
    int status_ = -1;
    std::string errors_;
};

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap when the text
    // is shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// All the echo that comes within ms.
std::string whatComes(ViewerUnderTest& viewer, int ms)
{
    // A text the echo is not expected to hold, so the read lasts the full time and returns
    // whatever came, followed by its timeout note.
    const std::string never = "\x01never\x02";
    std::string text = viewer.readUntil(never, ms);
    // Must match the wording of readUntil's note to the letter; otherwise the note stays in the
    // result and passes for echo.
    const std::string note = "[no " + never + " within " + std::to_string(ms) + " ms]";
    if (endsWith(text, note))
        text.erase(text.size() - note.size());
    return text;
}

// The echo without the lines of pointer moves in front, which the mouse's
// own check holds.
std::string withoutMoves(std::string text)
{
    // Removes only complete lines at the front: two move lines before a key line leave the key
    // line, but a move after other text, or one still lacking its newline, stays.
    while (text.rfind("Mouse moved at (", 0) == 0 && text.find('\n') != std::string::npos)
        text.erase(0, text.find('\n') + 1);
    return text;
}

// Clicks the picture, as a person does to type into it, and taps z, until
// the echo of a key comes: false if none came after three clicks (a click
// can come before a busy browser is ready for it).
bool keysReach(ViewerUnderTest& page)
{
    for (int click = 0; click < 3; ++click) {
        // The first round taps z without a click. The later two click at (2, 1) and (3, 1), so the
        // pointer changes place each time.
        if (click > 0) {
            page.pointer(1 + click, 1);
            page.focus();
            page.buttonDown(1);
            page.buttonUp(1);
        }
        whatComes(page, 300);  // the moves' echo
        page.tap("z");
        // Move lines do not settle the matter, so reading goes on past them. The deadline is
        // tested only before a read, so a read begun just before it can add almost 3 s more.
        for (auto end = after(3000); Clock::now() < end;) {
            const std::string line = page.readUntil("\n", 3000);
            // No newline at the end means that the read timed out, so the next round begins.
            if (!endsWith(line, "\n"))
                break;
            if (!withoutMoves(line).empty())
                return true;
        }
    }
    return false;
}

}  // namespace

// Returns an empty string on success, otherwise a sentence saying what went wrong. Three waits
// follow one another: for the titled window, for its first drawing, then one second of staying up.
std::string checkItStartsAndStaysUp(const std::vector<std::string>& command, int windowMs)
{
    Run run(command);
    Display* dpy = run.display();
    if (!dpy)
        return "Xvfb did not start";
    const auto started = Clock::now();
    std::vector<Seen> windows;
    // Points into windows, so the loop must stop once it is set: another assignment to windows
    // would leave it dangling.
    const Seen* titled = nullptr;
    for (auto end = after(windowMs); !titled && !run.ended() && Clock::now() < end; pause(20)) {
        windows = windowsOn(dpy);
        for (const Seen& w : windows)
            if (w.title == windowTitle)
                titled = &w;
    }
    const std::string title = quoted(windowTitle);
    if (!titled && run.ended())
        return "it ended by itself after " + seconds(Clock::now() - started) + ", with " +
               howItEnded(run.status()) + ", before a window titled " + title + " appeared" +
               (windows.empty() ? "" : " (it opened " + named(windows) + ")") + "; " +
               standardError(run.errors());
    if (!titled && windows.empty())
        return "no window appeared within " + std::to_string(windowMs / 1000) +
               " s (it is still running); " + standardError(run.errors());
    if (!titled)
        return "no window titled " + title + " appeared within " + std::to_string(windowMs / 1000) +
               " s; it opened " + named(windows);

    const Window window = titled->id;
    const Rgb white = rgb(1, 1, 1);
    Rgb corner{-1, -1, -1};
    for (auto end = after(10000); !near(corner, white) && !run.ended() && Clock::now() < end;
         pause(20))
        corner = x11::pixels(dpy, window, 2, 2, 1, 1).at(0);
    // A program that ended while this waited is left to the last check, which reports how it
    // ended.
    if (!run.ended() && !near(corner, white))
        return "its window " + title + " was never drawn: at (2, 2) expected white " + [&] {
            std::ostringstream colours;
            colours << white << ", seen " << corner;
            return colours.str();
        }() + " after 10 s";
    // The second of staying up counts from the drawn corner, not from when the window was found.
    const auto shown = Clock::now();
    for (auto end = after(1000); !run.ended() && Clock::now() < end;)
        pause(20);
    if (run.ended())
        return "it ended by itself " + seconds(Clock::now() - shown) + " after its window " +
               title + " appeared, with " + howItEnded(run.status()) + "; " +
               standardError(run.errors());
    return {};
}

MarkerEcho checkTheMarkerKeys(ViewerUnderTest& viewer)
{
    MarkerEcho found;
    viewer.focus();
    // The position is part of the expected echo below, so the two must change together.
    viewer.pointer(120, 45);
    whatComes(viewer, 500);  // the move's echo
    for (const char* key : {"x", "z"}) {
        const std::string expected =
            std::string("Pressed key : ") + key + " at position : (120,45)\n";
        viewer.tap(key);
        std::string seen = whatComes(viewer, 0) + viewer.readUntil(expected, 4000);
        // Both tests are needed: the first shows that the echo came, the second that nothing but
        // pointer moves came before it.
        if (endsWith(seen, expected) && withoutMoves(seen) == expected)
            continue;
        const std::string note = "[no " + expected + " within 4000 ms]";
        const bool cameNot = endsWith(seen, note);
        if (cameNot)
            seen.erase(seen.size() - note.size());
        if (cameNot && seen.empty() && found.mistakes.empty() && key[0] == 'x') {
            // Nothing at all: held back in a buffer, or never written?
            viewer.tap("Escape");
            // A normal exit flushes the standard output buffers, so text that shows up only after
            // Escape had been written but held back.
            if (!viewer.drain(5000).empty())
                found.notFlushed = true;
            else
                found.mistakes.push_back(std::string(key) + ": expected " + quoted(expected) +
                                         ", seen nothing within 4 s, nor when Escape ended it");
            // Escape has told the program to end, so z can no longer be tried.
            return found;
        }
        seen = withoutMoves(seen);
        found.mistakes.push_back(std::string(key) + ": " +
                                 (seen.empty()
                                      ? "expected " + quoted(expected) + ", seen nothing within 4 s"
                                      : expectedSeen(expected, seen)));
    }
    return found;
}

// Returns an empty string when the page passes. marker is filled only once the canvas has been
// drawn; if it never is, the caller's value stays as it was.
std::string checkThePage(ViewerUnderTest& page, MarkerEcho& marker)
{
    const Rgb white = rgb(1, 1, 1);
    if (!page.waitForPixel(2, 2, white, 20000)) {
        std::ostringstream seen;
        seen << "its canvas was never drawn: at (2, 2) expected white " << white << ", seen "
             << page.pixels(2, 2, 1, 1).at(0) << " after 20 s";
        return seen.str();
    }
    // A failure here does not stop the check; it only selects the more fitting message at the end.
    const bool reached = keysReach(page);
    marker = checkTheMarkerKeys(page);
    if (marker.notFlushed)
        return notFlushed;
    // Where nothing came, the marker's look has tapped Escape already.
    if (page.waitForEnd(0).kind == Ending::Running) {
        page.tap("Escape");
        if (page.waitForEnd(10000).kind != Ending::Running)
            return {};
        if (!reached)
            return "no key reached the page: after clicks on #canvas, no echo of x or z, nor a "
                   "data-exit-status on its body after Escape";
        return "no data-exit-status on its body within 10 s of Escape: the page must set it to "
               "the program's exit status when the program ends (or Escape did not end it)";
    }
    // The page had already ended before this function tapped Escape. Its exit status is not judged
    // here.
    return {};
}
