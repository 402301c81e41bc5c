// SPDX-License-Identifier: MIT
// XTest input, auto-repeat and pixels of an X server's windows.
#include "support/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/process.h"

namespace x11 {

// Feeds keys, buttons and pointer moves to an X server through XTest, and reads back where a
// window is and what it shows. key() finds its key by keysym through keycodeOf(), which may change
// the server's mapping, while keyAt() goes by the key's XKB name and leaves the mapping alone. The
// input calls end with XSync, so the server has processed the request on return, though the
// program receiving it may not have. setLayout() runs setxkbmap as a child process instead, and
// needs only the display's name.
KeyCode keycodeOf(Display* dpy, const char* keysym)
{
    const KeySym sym = XStringToKeysym(keysym);
    if (sym == NoSymbol)
        return 0;
    // The server's mapping, asked now: Xlib's own copy (XKeysymToKeycode)
    // keeps the layout that was there when it was first asked, whatever
    // setxkbmap has set since.
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(dpy, &first, &last);
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(first), last - first + 1, &perCode);
    KeyCode code = 0;
    // The map holds perCode keysyms for each keycode, and only the first, typed without modifiers,
    // is compared. On a US layout "A" is second on its key, so it is not found here and goes on to
    // the search for a spare keycode.
    for (int c = first; c <= last && !code; ++c)
        if (map[std::size_t(c - first) * std::size_t(perCode)] == sym)
            code = KeyCode(c);
    // Runs only if no key matched. A keycode is spare when all its entries are NoSymbol; with none
    // spare, the result stays 0.
    for (int c = last; c >= first && !code; --c) {
        bool spare = true;
        for (int i = 0; i < perCode; ++i)
            spare = spare && map[(c - first) * perCode + i] == NoSymbol;
        if (spare) {
            // Given twice so that Shift makes no difference. X reads a lone letter as a lower and
            // upper case pair, so "A" alone would type "a" without Shift.
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(dpy, c, 2, both, 1);
            XSync(dpy, False);
            code = KeyCode(c);
        }
    }
    XFree(map);
    return code;
}

void key(Display* dpy, const char* keysym, bool down)
{
    const KeyCode code = keycodeOf(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

void keyAt(Display* dpy, const char* place, bool down)
{
    KeyCode code = 0;
    if (XkbDescPtr xkb = XkbGetMap(dpy, 0, XkbUseCoreKbd)) {
        // The names are fetched separately, as the map was asked for with no parts. They are four
        // bytes, not necessarily ended by a null, so the comparison is limited to that length:
        // "SPCE" fills it completely.
        if (XkbGetNames(dpy, XkbKeyNamesMask, xkb) == Success && xkb->names)
            for (int c = xkb->min_key_code; c <= xkb->max_key_code && !code; ++c)
                if (std::strncmp(xkb->names->keys[c].name, place, XkbKeyNameLength) == 0)
                    code = KeyCode(c);
        XkbFreeKeyboard(xkb, 0, True);
    }
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

std::string setLayout(const std::string& display, const std::string& layout,
                      const std::string& variant)
{
    Child setxkbmap =
        spawn({"setxkbmap", "-display", display, "-layout", layout, "-variant", variant}, {});
    const int status = waitFor(setxkbmap.pid, 10000);
    if (status == -1)
        stop(setxkbmap.pid);
    // Read once the child has ended or been stopped, so that its complaint can go into the message
    // below.
    const std::string said = readAvailable(setxkbmap.err);
    for (int fd : {setxkbmap.out, setxkbmap.err})
        if (fd >= 0)
            close(fd);
    if (status == -1)
        return "setxkbmap did not end within 10 s";
    // The exit status has meaning only after a normal exit, so that is tested first; an end by a
    // signal counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "setxkbmap -layout " + layout + " -variant \"" + variant + "\" failed: " + said;
    return {};
}

void button(Display* dpy, unsigned button, bool down)
{
    XTestFakeButtonEvent(dpy, button, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

void moveTo(Display* dpy, int x, int y)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XSync(dpy, False);
}

void autoRepeat(Display* dpy, unsigned delayMs, unsigned intervalMs)
{
    // The rate has an effect only while repeating is switched on.
    XAutoRepeatOn(dpy);
    XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(dpy, False);
}

Geometry placeOf(Display* dpy, Window window)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root instead.
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<Rgb> pixels(Display* dpy, Window window, int x, int y, int width, int height)
{
    // Negative sizes count as 0, as converting them to size_t would ask for a huge vector. The
    // pixels start as unreadable and stay so if no image comes.
    std::vector<Rgb> out(std::size_t(width > 0 ? width : 0) * std::size_t(height > 0 ? height : 0),
                         Rgb{-1, -1, -1});
    if (out.empty())
        return out;
    XImage* image =
        XGetImage(dpy, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return out;
    // Each channel by the visual's mask, scaled to 8 bits: a 16-bit screen
    // keeps 5, 6 and 5 of them.
    auto channel = [](unsigned long p, unsigned long mask) {
        // Without a set bit in the mask, the loop below would never end.
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long top = mask >> shift;
        // Adding half of `top` rounds to the nearest value. With mask 0xf800, shift is 11 and top
        // 31, so a channel of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
        return int((((p & mask) >> shift) * 255 + top / 2) / top);
    };
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            unsigned long p = XGetPixel(image, col, row);
            out[std::size_t(row) * std::size_t(width) + std::size_t(col)] = {
                channel(p, image->red_mask), channel(p, image->green_mask),
                channel(p, image->blue_mask)};
        }
    XDestroyImage(image);
    return out;
}

}  // namespace x11
