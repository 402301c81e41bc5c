// SPDX-License-Identifier: MIT
// The viewer state that the callbacks share, and the one-time OpenGL set-up.
#include <GL/gl.h>
#include <GL/glu.h>

#include "constants.h"
#include "viewer.h"

bool ignoreRepeats = false;
bool lbuttonDown = false;
bool fullscreen = false;
bool shaded = false;
float yRotate = 0.0f;

void applyShading() { glShadeModel(shaded ? GL_SMOOTH : GL_FLAT); }

bool init()
{
    glClearColor(1, 1, 1, 0);
    glColor3f(fillColour.red, fillColour.green, fillColour.blue);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, windowWidth, windowHeight);
    // The start-up drawing area's aspect; resize() replaces it with the
    // real one before the first frame.
    gluPerspective(45.0, double(windowWidth) / double(windowHeight), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    applyShading();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    // On purpose: init() cannot fail. Nothing above reports an error, and
    // main() keeps its check of the result so that a set-up that one day
    // can fail has its way out already.
    return true;
}
