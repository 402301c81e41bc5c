// SPDX-License-Identifier: MIT
// The frame, the projection on every resize, and the turning between frames.
#include <GL/glut.h>

#include "constants.h"
#include "viewer.h"

namespace {

// One copy: section one in its own colours, the dome filled, then the
// dome's outline over it (GL_LEQUAL lets the lines win at equal depth).
// Leaves line mode on.
void drawCopy()
{
    boobiesPt1();
    glColor3f(fillColour.red, fillColour.green, fillColour.blue);
    boobiesPt2();
    glColor3f(0.92f, 0.78f, 0.6f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    boobiesPt2();
}

}  // namespace

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();  // modelview: init() and resize() leave it current
    gluLookAt(0, 0, 1.5, 0, 0, 0, 0, 1.5, 0);
    glTranslatef(0.0f, 0.15f, 0.175f);
    glScalef(0.25f, 0.25f, 0.25f);
    glRotatef(yRotate, 0, 1, 0);

    drawCopy();
    // The second copy, one model unit along the turned x axis.
    glTranslatef(-1, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawCopy();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // On purpose: a swap on a single-buffered window, which has no back
    // buffer to show (the frame is drawn straight into the visible one).
    // freeglut only flushes there; the flush after it completes the frame
    // whatever the toolkit does, so with freeglut each frame is flushed twice.
    glutSwapBuffers();
    glFlush();
}

void resize(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, w, h);
    // An empty drawing area (height 0, as reported for some minimised
    // windows) gets the aspect of a one-pixel-high one, so the projection
    // stays finite until the next real size arrives.
    gluPerspective(45.0, static_cast<double>(w) / static_cast<double>(h > 0 ? h : 1), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void idle()
{
    // Kept in [0, 360): a float that only grew would lose the step's
    // precision and, past 2^22 degrees, stop turning altogether.
    yRotate = static_cast<float>(yRotate + 0.18);
    if (yRotate >= 360.0f)
        yRotate -= 360.0f;
    glutPostRedisplay();
}
