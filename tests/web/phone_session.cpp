// SPDX-License-Identifier: MIT
// The page on a phone's, a tablet's or a laptop's screen: fingers through
// the engine's own touch input, the picture read back from the drawing
// buffer where each window pixel has its centre.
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

// Where the canvas is shown, the viewport, the drawing buffer and the ratio.
const char* const shownCanvas = R"((() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height, innerWidth, innerHeight, c.width, c.height,
            devicePixelRatio].join();
})())";

// The drawing buffer's pixels at the centres of the window's pixels x0 to
// x0 + w - 1 and y0 to y0 + h - 1 (of a window W x H), row by row from the
// top, three bytes each, in base64: read back with the page's own WebGL
// context, which keeps its drawing. Empty where the canvas has none.
const char* const bufferPixels = R"((x0, y0, w, h, W, H) => {
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    if (!gl)
        return '';
    const bw = gl.drawingBufferWidth, bh = gl.drawingBufferHeight;
    const clamp = (v, n) => Math.min(n - 1, Math.max(0, v));
    const column = (i) => clamp(Math.floor((i + 0.5) * bw / W), bw);
    const row = (j) => clamp(Math.floor((j + 0.5) * bh / H), bh);
    const left = column(x0), top = row(y0), bottom = row(y0 + h - 1);
    const across = column(x0 + w - 1) - left + 1, down = bottom - top + 1;
    const area = new Uint8Array(across * down * 4);
    // GL's rows go upwards: the area's first is the bottom one.
    gl.readPixels(left, bh - 1 - bottom, across, down, gl.RGBA, gl.UNSIGNED_BYTE, area);
    const out = new Uint8Array(w * h * 3);
    let k = 0;
    for (let j = y0; j < y0 + h; ++j) {
        const from = (bottom - row(j)) * across;
        for (let i = x0; i < x0 + w; ++i) {
            const p = 4 * (from + column(i) - left);
            out[k++] = area[p];
            out[k++] = area[p + 1];
            out[k++] = area[p + 2];
        }
    }
    let text = '';
    for (let at = 0; at < out.length; at += 0x8000)
        text += String.fromCharCode.apply(null, out.subarray(at, at + 0x8000));
    return btoa(text);
})";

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

std::string base64Decoded(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = digits.find(c);
        if (digit == std::string::npos)
            continue;  // the padding
        value = (value << 6) | unsigned(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(char((value >> bits) & 0xff));
        }
    }
    return bytes;
}

// The size of the viewer's window, whatever size the buffer has.
const int windowWidth = oracle::windowWidth, windowHeight = oracle::windowHeight;

}  // namespace

const std::vector<std::string>& screenKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const oracle::ColourLetter& l : oracle::colourLetters())
            k.emplace_back(1, l.letter);
        k.emplace_back(1, oracle::shadingLetter);
        for (const char* key : {"F1", oracle::fullScreenKey.keysym, "Escape"})
            k.emplace_back(key);
        return k;
    }();
    return keys;
}

PhoneSession::PhoneSession(BrowserSession& page, const Device& device, const PageOptions& options)
    : page_(page), device_(device)
{
    // The canvas keeps its drawing, to be read back; the frames can be held.
    PageOptions opened = options;
    opened.withScript("preserve").withScript("pausable");
    if (!page_.failure().empty() || !page_.reopen(device, opened))
        return;
    const std::string keysShown = "String(!document.getElementById('keys').hidden)";
    keysShownAtStart_ = page_.evaluate(keysShown) == "true";
    if (!keysShownAtStart_)
        tapButton("Keys");
    if (page_.failure().empty() && page_.evaluate(keysShown) != "true")
        failure_ = "the keys did not show, after a tap on their switch";
}

Geometry PhoneSession::geometry()
{
    // The page's place on the screen; the window's pixels, read from the buffer.
    const Geometry g = page_.geometry();
    return {g.x, g.y, windowWidth, windowHeight};
}

const std::string& PhoneSession::failure() const
{
    return failure_.empty() ? page_.failure() : failure_;
}

Shown PhoneSession::shown()
{
    const std::vector<double> v = numbers(page_.evaluate(shownCanvas));
    if (v.size() != 9)
        return {};
    return {v[0], v[1], v[2], v[3], int(v[4]), int(v[5]), int(v[6]), int(v[7]), v[8]};
}

void PhoneSession::turn(const Device& to)
{
    page_.emulate(to);
    device_ = to;
    // Laid out again: the viewport and the canvas as they stay.
    timing::settledValue([this] { return shown(); }, 300, 10000);
}

void PhoneSession::frames(Frames how)
{
    page_.evaluate(how == Frames::hold   ? "window.__pause(true)"
                   : how == Frames::once ? "window.__pause('once')"
                                         : "window.__pause(false)");
}

void PhoneSession::show(const std::string& selector)
{
    page_.evaluate("(" + std::string(showElement) + ")(document.querySelector('" + selector +
                   "'))");
}

WindowPixel PhoneSession::touchAt(int id, const char* action, double x, double y)
{
    const Shown c = shown();
    if (c.width <= 0 || c.height <= 0)
        return {};
    const auto inWindow = [&c](double cx, double cy) {
        return WindowPixel{int(std::floor((cx - c.left) * windowWidth / c.width)),
                           int(std::floor((cy - c.top) * windowHeight / c.height))};
    };
    if (!device_.touch) {
        // The mouse, at whole pixels of the screen (one a CSS pixel); lifted
        // where it is.
        if (std::string(action) == "up") {
            page_.buttonUp(1);
            return {};
        }
        page_.pointer(int(std::floor(x - c.left)), int(std::floor(y - c.top)));
        if (std::string(action) == "down")
            page_.buttonDown(1);
        return inWindow(std::floor(x) + 0.5, std::floor(y) + 0.5);
    }
    // "TYPE POINTER_TYPE CLIENT_X CLIENT_Y", as the page saw it.
    const std::string seen = page_.touch(id, action, x, y);
    if (id == 0 && std::string(action) == "down")
        touchArrives_ = seen.find(" touch ") != std::string::npos;
    const std::vector<double> at = numbers(seen);
    if (at.size() != 2)
        return {};
    return inWindow(at[0], at[1]);
}

WindowPixel PhoneSession::finger(int id, const char* action, double x, double y)
{
    // The picture scrolled into view first where it is not, as a person
    // scrolls to what they touch.
    if (id == 0 && std::string(action) == "down")
        show("#canvas");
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
    if (mouseDown_ || !device_.touch) {
        finger(0, "move", x_, y_);
        return;
    }
    finger(0, "down", x_, y_);
    finger(0, "up", x_, y_);
}

void PhoneSession::buttonDown(unsigned button)
{
    finger(0, "down", x_, y_);
    mouseDown_ = true;
    if (button != 3 || !device_.touch)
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
    double x = 0, y = 0;
    buttonCentre(keysym, x, y);
    touchAt(5, "up", x, y);
}

std::vector<Rgb> PhoneSession::pixels(int x, int y, int width, int height)
{
    const std::string bytes = base64Decoded(page_.evaluate(
        "(" + std::string(bufferPixels) + ")(" + std::to_string(x) + ", " + std::to_string(y) +
        ", " + std::to_string(width) + ", " + std::to_string(height) + ", " +
        std::to_string(windowWidth) + ", " + std::to_string(windowHeight) + ")"));
    const std::size_t n = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (bytes.size() != 3 * n)
        return std::vector<Rgb>(n, Rgb{-1, -1, -1});
    std::vector<Rgb> picture;
    picture.reserve(n);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        picture.push_back(
            {(unsigned char)bytes[i], (unsigned char)bytes[i + 1], (unsigned char)bytes[i + 2]});
    return picture;
}
