// SPDX-License-Identifier: MIT
// The frame the Linux build draws, as the reference for the page's: the
// viewer's own code in this process, in a toolkit window on a private Xvfb.
#pragma once

#include <vector>

#include "support/viewer_types.h"

// The 600 x 560 frame after `idles` calls of idle(), row by row from the top;
// empty if no window could be opened.
std::vector<Rgb> nativeFrame(int idles);
