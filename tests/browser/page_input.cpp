// SPDX-License-Identifier: MIT
// XTest input to the page, waited for where an engine is late with it.
#include "browser/page_input.h"

#include <cstdlib>
#include <string>

#include "support/timing.h"
#include "support/x11_input.h"

namespace {

// How long a move or a button may take to reach the page: seconds on two
// busy cores, where a browser can fall far behind.
const int inputWaitMs = 10000;

}  // namespace

void PageInput::key(const char* keysym, bool down)
{
    if (Display* dpy = display_.display())
        x11::key(dpy, keysym, down);
}

void PageInput::keyAt(const char* place, bool down)
{
    if (Display* dpy = display_.display())
        x11::keyAt(dpy, place, down);
}

void PageInput::autoRepeat(unsigned delayMs, unsigned intervalMs)
{
    if (Display* dpy = display_.display())
        x11::autoRepeat(dpy, delayMs, intervalMs);
}

// WebKitGTK hands buttons to the page later than the keys sent after them
// (a right click's echo after the marker key's): each one is waited for.
void PageInput::button(unsigned button, bool down)
{
    Display* dpy = display_.display();
    if (!dpy)
        return;
    x11::button(dpy, button, down);
    // A wheel's step is one event, for the press.
    if (button >= 4 && button <= 7 && !down)
        return;
    const char* const seen = "String(window.__buttons)";
    if (!driver_.waitFor(seen, std::to_string(++buttons_), inputWaitMs))
        buttons_ = std::atoi(driver_.evaluate(seen).c_str());  // one the page did not get
}

// Firefox hands pointer moves to the page at its next frame, keys at once.
bool PageInput::moveAndSee(int& x, int& y, int& clientX, int& clientY)
{
    Display* dpy = display_.display();
    const int before = moves_;
    x11::moveTo(dpy, x, y);
    lastX_ = x;
    lastY_ = y;
    // The screen's edge stops the pointer: where it is now is what the page sees.
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &winX, &winY, &mask);
    bool seen = false;
    timing::waitUntil(
        [&] {
            const std::string moves =
                driver_.evaluate("[window.__moves, ...window.__pointer].join()");
            int v[3] = {0, 0, 0};
            const char* at = moves.c_str();
            for (int& value : v) {
                char* next = nullptr;
                value = int(std::strtol(at, &next, 10));
                at = *next == ',' ? next + 1 : next;
            }
            if (v[0] > before) {
                moves_ = v[0];
                clientX = v[1];
                clientY = v[2];
                seen = true;
            }
            return seen || driver_.failed();
        },
        inputWaitMs, 10);
    return seen;
}
