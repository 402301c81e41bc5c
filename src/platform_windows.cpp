// SPDX-License-Identifier: MIT
// The Windows side of src/platform.h: the console echo in binary mode, the
// rest the toolkit's own.
#include <GL/glut.h>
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

// The toolkit gives a key as a byte of the system's ANSI code page, whose
// letters are Latin-1's only in Western Europe (1252; 1250 in Central
// Europe, 1251 for Cyrillic): taken for Latin-1 and written in UTF-8, the
// others' letters would come out wrong; as it comes, a console set to that
// code page shows it.
bool consoleTakesUtf8() { return false; }

// Windows shows the window's own title and the program's file, and the
// toolkit gives the window its class's icon, the .exe's GLUT_ICON resource;
// there is nothing more to tell.
void nameWindow() {}

// No driver fault to live through here.
void prepareDrawing() {}

// The toolkit's full screen covers the screen on Windows.
void enterFullScreen() { glutFullScreen(); }
