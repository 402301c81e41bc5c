// SPDX-License-Identifier: MIT
// The web page as the viewer's system: its console panels take the
// standard streams as they are, and the page names the window itself.
#include <GL/glut.h>

#include "platform.h"

// The page's console panels take every byte as written: nothing to set up.
void prepareProcess() {}

// The console panel shows each byte as the Latin-1 character of that value,
// so a key's own byte already shows as its letter there.
bool consoleTakesUtf8() { return false; }

// The page's title is the window's title; there is no desktop to tell more.
void nameWindow() {}

// WebGL reports no faults of its own through the window system.
void prepareDrawing() {}

// The toolkit asks the browser for full screen, which covers it.
void enterFullScreen() { glutFullScreen(); }
