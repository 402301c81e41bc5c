// SPDX-License-Identifier: MIT
// The platform seam: what differs between the systems the viewer runs on,
// kept behind these calls so that the callbacks never ask which system
// they are on (platform_posix.cpp and platform_x11.cpp, platform_windows.cpp,
// platform_web.cpp).
#pragma once

// Before the toolkit starts: makes the process's standard streams fit to
// carry the console echo.
void prepareProcess();

// Whether the console takes UTF-8, as the user's locale says (its character
// set), for the echo of a key beyond ASCII (echoKeysAsUtf8()). The locale
// is only asked, never set: nothing else the viewer or its toolkit does may
// change with it.
bool consoleTakesUtf8();

// Right after the toolkit has created the window (its context current):
// tells the desktop which program the window belongs to, where the window
// system has a way to say it.
void nameWindow();

// After nameWindow(), before the first frame: keeps the window system's
// reports of a driver's own harmless faults from ending the program, where
// a driver makes such (Mesa's software read-back on X11).
void prepareDrawing();

// F11's way into full screen: the toolkit's glutFullScreen() wherever it
// covers the screen, the platform's own way where it does not (X11 with no
// window manager). The way back is the toolkit's on every platform.
void enterFullScreen();
