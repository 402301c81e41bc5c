// SPDX-License-Identifier: MIT
// The viewer's window opened in this process by the viewer's own
// openWindow(), for tests that call its callbacks themselves.
#pragma once

// Opens it on the display that DISPLAY names, with callbacks that draw
// nothing, and runs the toolkit until the window is shown; false if it was
// not within timeoutMs.
bool openShownWindow(const char* programName, int timeoutMs = 10000);
