// SPDX-License-Identifier: MIT
// The page on a phone's or a tablet's screen, used as a person uses it
// there: a finger on the picture for the mouse, the keys on the screen for
// the keyboard's. As for every viewer under test, positions are the
// window's pixels: a finger aimed at one touches the centre of the place
// where the screen shows it, at whatever scale the page shows the canvas,
// and the picture is read there. Keys the screen has no button for (the
// marker keys that settle the echo) come from the X keyboard, as from a
// keyboard plugged into a tablet.
#pragma once

#include <string>
#include <vector>

#include "browser/browser_session.h"

// The phones and tablets the page is tried on, portrait unless named.
const std::vector<Device>& phonesAndTablets();
// The keys that have a button on the screen, in their order there.
const std::vector<std::string>& screenKeys();

// A point in the window's pixels, as the viewer echoes it.
struct WindowPixel {
    int x = 0, y = 0;
    bool operator==(const WindowPixel& o) const { return x == o.x && y == o.y; }
};

// Where the canvas is shown, in the viewport's CSS pixels.
struct Shown {
    double left = 0, top = 0, width = 0, height = 0;
    int viewportWidth = 0, viewportHeight = 0;
};

class PhoneSession final : public ViewerUnderTest {
public:
    // The page opened again in `page`'s browser on the device's screen,
    // with the keys shown (behind their switch where the engine has no
    // touch screen to show them at once); failure() says what went wrong.
    PhoneSession(BrowserSession& page, const Device& device, const PageOptions& options = {});

    Platform platform() const override { return page_.platform(); }
    const std::string& failure() const override;
    const Device& device() const { return device_; }
    // Whether the page found a touch screen and showed its keys at once.
    bool keysShownAtStart() const { return keysShownAtStart_; }
    // Whether the engine gave the page the finger as touch (not as the
    // mouse), as the first finger down showed.
    bool touchArrives() const { return touchArrives_; }

    void focus() override { page_.focus(); }
    // With no finger on the picture, a tap there: the pointer goes where a
    // finger touches (it does not hover). With the mouse's finger down
    // (buttonDown), that finger moves there.
    void pointer(int x, int y) override;
    // A key with a button on the screen: a finger on the button; any other
    // key, the X keyboard.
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
    // A finger on the button named `name` and off it again: where the page
    // saw it go down, in window pixels.
    WindowPixel tapButton(const std::string& name);
    Shown shown();  // the canvas as the page shows it now

    // The picture, each window pixel read at its centre on the screen.
    std::vector<Rgb> pixels(int x, int y, int width, int height) override;
    Geometry geometry() override { return page_.geometry(); }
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
    // A finger down, moved or up at a point of the viewport, in CSS pixels:
    // the window pixel under the point where the page saw it.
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
