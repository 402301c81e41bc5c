// SPDX-License-Identifier: MIT
// The web page as the viewer's system: its console panels take the
// standard streams as they are, and the page names the window itself.
#include "platform.h"

// The page's console panels take every byte as written: nothing to set up.
void prepareProcess() {}

// The page's title is the window's title; there is no desktop to tell more.
void nameWindow() {}
