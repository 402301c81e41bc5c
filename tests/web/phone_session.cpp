// SPDX-License-Identifier: MIT
// The page on a phone's or a tablet's screen: fingers through the engine's
// own touch input, the picture read where the scaled canvas shows it.
#include "phone_session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/oracle.h"
#include "support/timing.h"

namespace {

// Scrolls the element wholly into view where it is not, as a person scrolls
// to what they touch or look at (and waits two frames, for the screen to
// show it), and gives its centre in the viewport's CSS pixels: "X,Y".
const char* const showElement = R"((e) => {
    if (!e)
        return '';
    const centre = () => {
        const r = e.getBoundingClientRect();
        return [(r.left + r.right) / 2, (r.top + r.bottom) / 2].join();
    };
    const r = e.getBoundingClientRect();
    if (r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth)
        return centre();
    e.scrollIntoView({block: 'nearest', inline: 'nearest'});
    return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(centre()))));
})";

const char* const canvasElement = "document.getElementById('canvas')";

// Numbers separated by commas or spaces, as many as there are.
std::vector<double> numbers(const std::string& text)
{
    std::vector<double> found;
    for (const char* at = text.c_str(); *at;) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at) {
            ++at;
            continue;
        }
        found.push_back(v);
        at = end;
    }
    return found;
}

// The size the canvas draws at: the window's.
const int windowWidth = oracle::windowWidth, windowHeight = oracle::windowHeight;

}  // namespace

const std::vector<Device>& phonesAndTablets()
{
    // Their screens in CSS pixels and their device pixel ratios, as
    // Chromium's developer tools list them.
    static const std::vector<Device> devices = {
        {"Pixel7", 412, 915, 2.625},
        {"iPhone13", 390, 844, 3},
        {"iPhone13Landscape", 844, 390, 3},
        {"iPadMini", 768, 1024, 2},
    };
    return devices;
}

const std::vector<std::string>& screenKeys()
{
    static const std::vector<std::string> keys = {"b", "g", "h", "i",  "o",   "p",     "u",
                                                  "w", "y", "s", "F1", "F11", "Escape"};
    return keys;
}

PhoneSession::PhoneSession(BrowserSession& page, const Device& device, const PageOptions& options)
    : page_(page), device_(device)
{
    if (!page_.failure().empty() || !page_.reopen(device, options))
        return;
    const std::string keysShown = "String(!document.getElementById('keys').hidden)";
    keysShownAtStart_ = page_.evaluate(keysShown) == "true";
    if (!keysShownAtStart_)
        tapButton("Keys");
    if (page_.failure().empty() && page_.evaluate(keysShown) != "true")
        failure_ = "the keys did not show, after a tap on their switch";
}

const std::string& PhoneSession::failure() const
{
    return failure_.empty() ? page_.failure() : failure_;
}

Shown PhoneSession::shown()
{
    const std::vector<double> v = numbers(page_.evaluate(
        "(r => [r.left, r.top, r.width, r.height, innerWidth, innerHeight].join())(" +
        std::string(canvasElement) + ".getBoundingClientRect())"));
    if (v.size() != 6)
        return {};
    return {v[0], v[1], v[2], v[3], int(v[4]), int(v[5])};
}

void PhoneSession::show(const std::string& selector)
{
    page_.evaluate("(" + std::string(showElement) + ")(document.querySelector('" + selector +
                   "'))");
}

WindowPixel PhoneSession::touchAt(int id, const char* action, double x, double y)
{
    const Shown c = shown();
    // "TYPE POINTER_TYPE CLIENT_X CLIENT_Y", as the page saw it.
    const std::string seen = page_.touch(id, action, x, y);
    if (id == 0 && std::string(action) == "down")
        touchArrives_ = seen.find(" touch ") != std::string::npos;
    const std::vector<double> at = numbers(seen);
    if (at.size() != 2 || c.width <= 0 || c.height <= 0)
        return {};
    return {int(std::floor((at[0] - c.left) * windowWidth / c.width)),
            int(std::floor((at[1] - c.top) * windowHeight / c.height))};
}

WindowPixel PhoneSession::finger(int id, const char* action, double x, double y)
{
    const Shown c = shown();
    return touchAt(id, action, c.left + x * c.width / windowWidth,
                   c.top + y * c.height / windowHeight);
}

bool PhoneSession::waitForLongPress(int timeoutMs)
{
    std::string line = oracle::rightPressedLine();
    line.pop_back();  // a line of the panel, without its line break
    return page_.waitFor("document.getElementById('console').lastElementChild?.textContent ?? ''",
                         line, timeoutMs);
}

bool PhoneSession::reachable(double x, double y)
{
    const Shown c = shown();
    const double cx = c.left + x * c.width / windowWidth, cy = c.top + y * c.height / windowHeight;
    return cx >= 0 && cy >= 0 && cx < c.viewportWidth && cy < c.viewportHeight;
}

void PhoneSession::pointer(int x, int y)
{
    x_ = x + 0.5;
    y_ = y + 0.5;
    if (mouseDown_) {
        finger(0, "move", x_, y_);
        return;
    }
    if (x >= 0 && y >= 0 && x < windowWidth && y < windowHeight)
        show("#canvas");
    finger(0, "down", x_, y_);
    finger(0, "up", x_, y_);
}

void PhoneSession::buttonDown(unsigned button)
{
    show("#canvas");
    finger(0, "down", x_, y_);
    mouseDown_ = true;
    if (button != 3)
        return;
    // Where the finger is the mouse, a long press is the left button held.
    if (touchArrives_)
        waitForLongPress();
    else
        timing::pause(700);
}

void PhoneSession::buttonUp(unsigned)
{
    finger(0, "up", x_, y_);
    mouseDown_ = false;
}

bool PhoneSession::buttonCentre(const std::string& name, double& x, double& y)
{
    // Key names are plain words: no quote to escape.
    const std::vector<double> at = numbers(page_.evaluate(
        "(" + std::string(showElement) +
        ")([...document.querySelectorAll('#keys-bar button')].find(b => b.textContent === '" +
        name + "'))"));
    if (at.size() != 2)
        return false;
    x = at[0];
    y = at[1];
    return true;
}

WindowPixel PhoneSession::tapButton(const std::string& name)
{
    double x = 0, y = 0;
    if (!buttonCentre(name, x, y)) {
        failure_ = "no button " + name + " on the page";
        return {};
    }
    const WindowPixel at = touchAt(5, "down", x, y);
    touchAt(5, "up", x, y);
    return at;
}

bool PhoneSession::typeAsAPhone(const std::string& text)
{
    if (platform() != Platform::Chromium)
        return false;
    page_.insertText(text);
    return true;
}

void PhoneSession::press(const char* keysym)
{
    const auto& keys = screenKeys();
    if (std::find(keys.begin(), keys.end(), keysym) == keys.end()) {
        page_.press(keysym);
        return;
    }
    double x = 0, y = 0;
    if (!buttonCentre(keysym, x, y)) {
        failure_ = std::string("no button ") + keysym + " on the page";
        return;
    }
    touchAt(5, "down", x, y);
    keyHeld_ = keysym;
}

void PhoneSession::release(const char* keysym)
{
    if (keyHeld_ != keysym) {
        page_.release(keysym);
        return;
    }
    keyHeld_.clear();
    touchAt(5, "up", 0, 0);
}

std::vector<Rgb> PhoneSession::pixels(int x, int y, int width, int height)
{
    show("#canvas");
    const Shown c = shown();
    if (c.width <= 0 || c.height <= 0 || width <= 0 || height <= 0)
        return std::vector<Rgb>(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)),
                                Rgb{-1, -1, -1});
    // The screen shows the page one screen pixel a CSS pixel (an emulated
    // screen too); each window pixel is read at its centre there.
    auto column = [&c](int i) {
        return int(std::floor(c.left + (i + 0.5) * c.width / windowWidth));
    };
    auto row = [&c](int j) { return int(std::floor(c.top + (j + 0.5) * c.height / windowHeight)); };
    const int x0 = column(x), y0 = row(y);
    const int w = column(x + width - 1) - x0 + 1, h = row(y + height - 1) - y0 + 1;
    // The page's pixels are read from where it puts the canvas's corner
    // (its place rounded, as BrowserSession::geometry has it).
    const int cornerX = int(std::floor(c.left + 0.5)), cornerY = int(std::floor(c.top + 0.5));
    const std::vector<Rgb> area = page_.pixels(x0 - cornerX, y0 - cornerY, w, h);
    std::vector<Rgb> picture;
    picture.reserve(std::size_t(width) * std::size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            picture.push_back(area.at(std::size_t(row(y + j) - y0) * std::size_t(w) +
                                      std::size_t(column(x + i) - x0)));
    return picture;
}
