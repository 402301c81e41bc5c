// SPDX-License-Identifier: MIT
// A picture kept as a PNG file, for a failed picture check to leave behind:
// 8-bit RGB, stored uncompressed (deflate's stored blocks), so no zlib.
#pragma once

#include <string>
#include <vector>

#include "support/viewer_types.h"

// `bytes` holds width x height pixels, three bytes each (red, green, blue),
// row by row from the top. Whether the file was written.
bool writePng(const std::string& path, int width, int height,
              const std::vector<unsigned char>& bytes);
// The same for pixels as the sessions read them; one that could not be read
// ({-1, -1, -1}) is kept black.
bool writePng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);

// Where a failed check keeps its picture: failed-pictures/NAME.png in the
// working directory (made when missing), NAME with every character but
// letters, digits, '.' and '-' as '_'. Its absolute path.
std::string failedPicturePath(const std::string& name);
