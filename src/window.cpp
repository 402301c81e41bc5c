// SPDX-License-Identifier: MIT
#include <GL/glut.h>

#include "platform.h"
#include "viewer.h"

void openWindow(int* argc, char** argv)
{
    glutInit(argc, argv);
    // Set after glutInit so that they override any -geometry option.
    glutInitWindowPosition(500, 200);
    glutInitWindowSize(600, 560);
    glutCreateWindow("01~ Pelk Viewer");
    nameWindow();
    // The mode is read when a window is created, so this leaves the window
    // as the default mode made it: RGBA, single-buffered, with depth.
    glutInitDisplayMode(GLUT_DOUBLE);
}
