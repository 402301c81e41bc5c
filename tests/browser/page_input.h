// SPDX-License-Identifier: MIT
// Input to a page as a person gives it: XTest keys, moves and buttons on
// the browser's X server, each move and button waited for until the page
// has seen it. Some engines hand those to the page later than the keys
// sent after them, which no person's hand is quick enough to overtake.
#pragma once

#include "browser/browser_driver.h"
#include "support/session_display.h"

class PageInput {
public:
    // Without a display (a headless browser) there is no input to give.
    PageInput(const SessionDisplay& display, BrowserDriver& driver)
        : display_(display), driver_(driver)
    {
    }

    void key(const char* keysym, bool down);
    void keyAt(const char* place, bool down);  // by its XKB name
    void autoRepeat(unsigned delayMs, unsigned intervalMs);
    void button(unsigned button, bool down);
    // Moves the pointer to (x, y) on the screen and waits until the page
    // has seen it move: where in the page, or false if it saw none; (x, y)
    // becomes where the pointer is (the screen's edge stops it).
    bool moveAndSee(int& x, int& y, int& clientX, int& clientY);
    // A page (again): it has seen no move or button yet, and knows nothing
    // of where the pointer is.
    void pageOpened()
    {
        buttons_ = moves_ = 0;
        lastX_ = lastY_ = -1;
    }
    // Whether the pointer was last sent there.
    bool sentTo(int x, int y) const { return x == lastX_ && y == lastY_; }

private:
    const SessionDisplay& display_;
    BrowserDriver& driver_;
    int buttons_ = 0;              // button events sent to the page
    int moves_ = 0;                // pointer moves the page has seen
    int lastX_ = -1, lastY_ = -1;  // where the pointer was last sent, on the screen
};
