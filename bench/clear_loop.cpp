// SPDX-License-Identifier: MIT
// Baseline: the viewer's window and main loop, drawing nothing but a
// clear. The ceiling that the toolkit and the driver allow.
#include <GL/glut.h>

#include "viewer.h"

namespace {

void drawClearOnly()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFlush();
}

void redisplay() { glutPostRedisplay(); }

}  // namespace

int main(int argc, char** argv)
{
    openWindow(&argc, argv);
    glutDisplayFunc(drawClearOnly);
    glutIdleFunc(redisplay);
    glClearColor(1, 1, 1, 0);
    glutMainLoop();
}
