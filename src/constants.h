// SPDX-License-Identifier: MIT
// The facts that several of the viewer's files state: the window's title and
// start-up geometry (main opens it so, F11 brings it back to it, init()
// projects for it) and the model's fill colour (init() and every frame).
#pragma once

// The window: its title and its drawing area at start-up, in pixels.
constexpr const char* windowTitle = "01~ Pelk Viewer";
constexpr int windowX = 500;
constexpr int windowY = 200;
constexpr int windowWidth = 600;
constexpr int windowHeight = 560;

// The colour in which the dome is filled, and the current colour at start.
struct Colour {
    float red, green, blue;
};
constexpr Colour fillColour{0.97f, 0.83f, 0.7f};
