// SPDX-License-Identifier: MIT
// A viewer under test, whatever runs it: the native build, or the .exe under
// Wine, on an X server; the page in a browser engine. Each platform's session
// implements this, and every shared check and echo case (shared/) is
// written once against it. Input is given as a person gives it: X11 keysym
// names, X11 button numbers, pointer positions relative to the drawing area.
#pragma once

#include <string>
#include <vector>

#include "support/viewer_types.h"

// Where the viewer runs, for what a platform delivers differently: a case
// names its differences by these.
enum class Platform { Linux, Arm64, Windows, Chromium, Firefox, WebKit };

// Each platform's names, one row each, the one table of them that the
// sessions, the kit and (through the option it is given) the browser
// driver read.
struct PlatformRow {
    Platform platform;
    // How a command line names it: PELK_VIEWER_PLATFORM for a build on an X
    // server; for an engine the kit's --engine and the browser driver's
    // engine argument.
    const char* option;
    // How the tests and the kit show it, in test names too where it is one word.
    const char* name;
    bool browser;
};
const std::vector<PlatformRow>& platforms();
const PlatformRow& rowOf(Platform p);
const char* platformName(Platform p);  // rowOf(p).name: "Linux", "arm64 under qemu", ...
bool isBrowser(Platform p);
// The browser engines, in the table's order: the order a page is tested in.
const std::vector<Platform>& browserEngines();
// The row whose option is `option` among the browsers or the others; null for none.
const PlatformRow* platformByOption(const std::string& option, bool browser);
// The options of the browsers or of the others, as a message lists them: "a, b or c".
std::string platformOptions(bool browser);

class ViewerUnderTest {
public:
    virtual ~ViewerUnderTest() = default;

    virtual Platform platform() const = 0;
    // Empty once the viewer is up and has drawn its first frame; otherwise
    // what went wrong.
    virtual const std::string& failure() const = 0;

    // Input. The window takes the keyboard; then keys and buttons go to it.
    virtual void focus() = 0;
    virtual void pointer(int x, int y) = 0;  // relative to the drawing area
    virtual void press(const char* keysym) = 0;
    virtual void release(const char* keysym) = 0;
    // Press and release, far enough apart not to be taken for a repeat.
    virtual void tap(const char* keysym);
    virtual void buttonDown(unsigned button) = 0;  // 1 left, 2 middle, 3 right, 4 and 5 the wheel
    virtual void buttonUp(unsigned button) = 0;
    // Held keys repeat after delayMs, every intervalMs, as the keyboard's
    // own auto-repeat does.
    virtual void setAutoRepeat(unsigned delayMs, unsigned intervalMs) = 0;
    // The keyboard of another country (shared/layouts.h): its layout, as
    // setxkbmap sets it for the whole X server the input goes through
    // ("de"; "us" with the variant "intl"), empty once set, else why not;
    // and keys by their place on the keyboard, their XKB names ("AC01",
    // where a US keyboard has A), whatever the layout puts there. Input
    // that comes through no X keyboard has neither.
    virtual std::string setLayout(const std::string& layout, const std::string& variant);
    virtual void pressAt(const char* place);
    virtual void releaseAt(const char* place);
    void tapAt(const char* place);

    // The echo. Reads until `text` has come and returns all up to and
    // including it; if it does not come in time, all there was and a note
    // "[no ... within N ms]".
    virtual std::string readUntil(const std::string& text, int timeoutMs = 10000) = 0;
    // readUntil(), and whether `text` came.
    bool waitForOutput(const std::string& text, int timeoutMs = 10000);
    // Reads until the viewer ends (or timeoutMs); returns all that came.
    virtual std::string drain(int timeoutMs = 10000) = 0;
    // Taps a marker key and reads the echo up to the marker's own, so that
    // every event sent before has been handled; returns the echo before it.
    std::string settle(int timeoutMs = 10000);
    // The same with the space bar by its place as the marker, for a layout
    // that has no x or z (Russian).
    std::string settleAtSpace(int timeoutMs = 10000);

    // The picture as shown, relative to the drawing area, row by row;
    // {-1, -1, -1} for each pixel that could not be read.
    virtual std::vector<Rgb> pixels(int x, int y, int width, int height) = 0;
    Rgb pixel(int x, int y);
    bool waitForPixel(int x, int y, const Rgb& expected, int timeoutMs = 10000);
    // Pixels of the whole drawing area within 2 of `colour` in each channel.
    int count(const Rgb& colour);
    // How much further a channel may be off where the screen keeps fewer
    // than 8 bits of it; waitForPixel() and count() allow it.
    virtual int channelSlack() const { return 0; }

    // The drawing area on the screen, and the screen it is on.
    virtual Geometry geometry() = 0;
    virtual Geometry screen() = 0;
    // Polls the geometry until it matches, at most timeoutMs.
    bool waitForGeometry(const Geometry& expected, int timeoutMs = 10000);
    // The drawing area covers the screen.
    virtual bool fullScreen() { return geometry() == screen(); }

    // How the viewer ended, waiting at most timeoutMs for it.
    virtual Ending waitForEnd(int timeoutMs = 10000) = 0;

private:
    // Reads the echo up to a marker key's line, which begins with
    // `markerLine` and ends at its position; the echo before it.
    std::string echoBeforeMarker(const std::string& markerLine, int timeoutMs);

    bool markerKey_ = true;
};
