// SPDX-License-Identifier: MIT
// The viewer's icon as the window carries it in _NET_WM_ICON: for each
// size, its width, its height and then its pixels, row by row from the top,
// each 0xAARRGGBB. generated/window_icon.cpp holds it, made by
// scripts/render-icons from the viewer's own frame.
#pragma once

#include <cstddef>

// unsigned long, because Xlib hands format-32 property data over as longs.
extern const unsigned long windowIcon[];
extern const std::size_t windowIconLength;
