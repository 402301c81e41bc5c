// SPDX-License-Identifier: MIT
// The platform seam: what differs between the systems the viewer runs on,
// kept behind these two calls so that the callbacks never ask which system
// they are on (platform_posix.cpp and platform_x11.cpp, platform_windows.cpp,
// platform_web.cpp).
#pragma once

// Before the toolkit starts: makes the process's standard streams fit to
// carry the console echo.
void prepareProcess();

// Right after the toolkit has created the window (its context current):
// tells the desktop which program the window belongs to, where the window
// system has a way to say it.
void nameWindow();
