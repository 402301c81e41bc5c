// SPDX-License-Identifier: MIT
#include <GL/gl.h>
#include <GL/glu.h>

#include "viewer.h"

bool ignoreRepeats = false;
bool lbuttonDown = false;
bool fullscreen = false;
bool shaded = false;
float yRotate = 0.0f;

bool init()
{
    glClearColor(1, 1, 1, 0);
    glColor3f(0.97f, 0.83f, 0.7f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, 600, 560);
    // The start-up drawing area's aspect; resize() replaces it with the
    // real one before the first frame.
    gluPerspective(45.0, 600.0 / 560.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glShadeModel(shaded ? GL_SMOOTH : GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    return true;
}
