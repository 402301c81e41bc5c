// SPDX-License-Identifier: MIT
// Start-up of the toolkit and the viewer's one window.
#include <GL/glut.h>

#include "constants.h"
#include "platform.h"
#include "viewer.h"

void openWindow(int* argc, char** argv)
{
    glutInit(argc, argv);
    // Set after glutInit so that they override any -geometry option.
    glutInitWindowPosition(windowX, windowY);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow(windowTitle);
    nameWindow();
    prepareDrawing();
    // On purpose: the display mode is asked for after the window exists.
    // The toolkit reads the mode only when it creates a window, so the
    // window keeps the default one (RGBA, single-buffered, with depth) that
    // the drawing relies on.
    glutInitDisplayMode(GLUT_DOUBLE);
}
