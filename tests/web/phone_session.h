// SPDX-License-Identifier: MIT
// The page on a phone's or a tablet's screen, used as a person uses it
// there: a finger on the picture for the mouse, the keys on the screen for
// the keyboard's; or on a laptop's screen of another pixel ratio, with its
// mouse. As for every viewer under test, positions are the window's
// pixels: a finger aimed at one touches the centre of the place where the
// screen shows it, at whatever scale the page shows the canvas, and the
// picture is read where the drawing buffer (at the screen's own pixels)
// has that centre. Keys the screen has no button for (the marker keys
// that settle the echo) come from the X keyboard, as from a keyboard
// plugged into a tablet.
#pragma once

#include <string>
#include <vector>

#include "browser/browser_session.h"

// The keys that have a button on the screen, as the tests' oracle states
// what acts: the colour letters, the shading letter, F1, F11 and Escape.
const std::vector<std::string>& screenKeys();

// A point in the window's pixels, as the viewer echoes it.
struct WindowPixel {
    int x = 0, y = 0;
    bool operator==(const WindowPixel& o) const { return x == o.x && y == o.y; }
};

// Where the canvas is shown, in the viewport's CSS pixels, and its drawing
// buffer, in device pixels; the screen's ratio of the two.
struct Shown {
    double left = 0, top = 0, width = 0, height = 0;
    int viewportWidth = 0, viewportHeight = 0;
    int bufferWidth = 0, bufferHeight = 0;
    double ratio = 0;  // devicePixelRatio
    bool operator==(const Shown& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height &&
               viewportWidth == o.viewportWidth && viewportHeight == o.viewportHeight &&
               bufferWidth == o.bufferWidth && bufferHeight == o.bufferHeight && ratio == o.ratio;
    }
};

class PhoneSession final : public ViewerUnderTest {
public:
    // The page opened again in `page`'s browser on the device's screen,
    // with the keys shown (behind their switch where the page finds no
    // touch screen); failure() says what went wrong.
    PhoneSession(BrowserSession& page, const Device& device, const PageOptions& options = {});

    Platform platform() const override { return page_.platform(); }
    const std::string& failure() const override;
    const Device& device() const { return device_; }
    // Whether the page found a touch screen and showed its keys at once.
    bool keysShownAtStart() const { return keysShownAtStart_; }
    // Whether the engine gave the page the finger as touch (not as the
    // mouse), as the first finger down showed; never on a laptop's screen.
    bool touchArrives() const { return device_.touch && touchArrives_; }

    // The same page on another screen: turned, or moved to a screen of
    // another pixel ratio; until the page has laid itself out again.
    void turn(const Device& to);
    // The viewer's own frames held (the toolkit still draws a resized
    // buffer again), given one frame and held again, or let run on.
    enum class Frames { hold, once, run };
    void frames(Frames how);

    void focus() override { page_.focus(); }
    // With no finger on the picture, a tap there: the pointer goes where a
    // finger touches (it does not hover). With the mouse's finger down
    // (buttonDown), that finger moves there. On a laptop's screen, the
    // mouse.
    void pointer(int x, int y) override;
    // A key with a button on the screen: a finger on the button (the mouse
    // on a laptop's screen); any other key, the X keyboard.
    void press(const char* keysym) override;
    void release(const char* keysym) override;
    // The finger that is the mouse, down where the pointer is: 1 a touch,
    // 3 a long press (held still until the page has taken it for the right
    // button, where the finger arrives as touch).
    void buttonDown(unsigned button) override;
    void buttonUp(unsigned button) override;
    void setAutoRepeat(unsigned delayMs, unsigned intervalMs) override
    {
        page_.setAutoRepeat(delayMs, intervalMs);
    }

    // A finger (0 is the mouse's; others are second fingers) down, moved or
    // up (action) at window pixel (x, y); a fraction is the point within the
    // pixel. Returns the window pixel under the point where the page saw it:
    // an engine that takes whole CSS pixels only moves the finger to the
    // nearest one, and a scaled pixel may then be its neighbour.
    WindowPixel finger(int id, const char* action, double x, double y);
    // After a long press's finger went down: until the page has taken it
    // for the right button (its echo, left unread), at most timeoutMs.
    bool waitForLongPress(int timeoutMs = 5000);
    // Whether a finger can reach (x, y): the point lies in the viewport.
    bool reachable(double x, double y);
    // Text typed as a phone's own keyboard types it (Android's name no key:
    // the page has only the text), where the engine can type so from
    // outside (Chromium); false elsewhere.
    bool typeAsAPhone(const std::string& text);
    // A finger on the button named `name` and off it again (the mouse's
    // click on a laptop's screen): where the page saw it go down, in
    // window pixels.
    WindowPixel tapButton(const std::string& name);
    Shown shown();  // the canvas as the page shows it now

    // The picture, each window pixel read where the drawing buffer has its
    // centre: the page's drawing at the screen's own pixels, read back from
    // the canvas (which keeps its drawing: the session's page is opened so).
    std::vector<Rgb> pixels(int x, int y, int width, int height) override;
    Geometry geometry() override;
    Geometry screen() override { return page_.screen(); }

    std::string readUntil(const std::string& text, int timeoutMs = 10000) override
    {
        return page_.readUntil(text, timeoutMs);
    }
    std::string drain(int timeoutMs = 10000) override { return page_.drain(timeoutMs); }
    Ending waitForEnd(int timeoutMs = 10000) override { return page_.waitForEnd(timeoutMs); }

private:
    // Scrolls the element (a CSS selector) wholly into view where it is
    // not, as a person scrolls to what they touch or look at.
    void show(const std::string& selector);
    // A finger down, moved or up at a point of the viewport, in CSS pixels
    // (the mouse's button 1 on a laptop's screen): the window pixel under
    // the point where the page saw it.
    WindowPixel touchAt(int id, const char* action, double x, double y);
    // The centre of the key's button, shown, in CSS pixels.
    bool buttonCentre(const std::string& name, double& x, double& y);

    BrowserSession& page_;
    Device device_;
    std::string failure_;
    bool keysShownAtStart_ = false;
    bool touchArrives_ = true;
    bool mouseDown_ = false;    // the mouse's finger is down
    double x_ = 0.5, y_ = 0.5;  // where it is or last was, in window pixels
    std::string keyHeld_;       // the key whose button a finger holds
};
