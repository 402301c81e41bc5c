// SPDX-License-Identifier: MIT
// The input a shared echo case sends, as a person would at the viewer's
// window: the same calls whatever platform the session runs the viewer on.
#pragma once

#include <string>

class CaseInput {
public:
    virtual ~CaseInput() = default;
    virtual void pointer(int x, int y) = 0;      // relative to the drawing area
    virtual void press(const char* keysym) = 0;  // X11 keysym names
    virtual void release(const char* keysym) = 0;
    virtual void tap(const char* keysym) = 0;
    virtual void buttonDown(unsigned button) = 0;  // X11 numbers: 1 left, 3 right, 4 and 5 wheel
    virtual void buttonUp(unsigned button) = 0;
    // Every event sent so far handled; returns the echo they wrote.
    virtual std::string settle(int timeoutMs = 10000) = 0;
};
