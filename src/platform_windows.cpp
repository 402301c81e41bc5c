// SPDX-License-Identifier: MIT
// The Windows side of the platform seam: standard output made to carry the echo's bytes.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform.h"

void prepareProcess()
{
    // The C runtime starts standard output in text mode, which would turn
    // each line break of the echo into "\r\n" and could touch the raw key
    // byte; binary mode writes the same bytes as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
}

// Windows shows the window's own title and the program's file; there is
// nothing more to tell.
void nameWindow() {}
