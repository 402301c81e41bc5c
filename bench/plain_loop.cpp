// SPDX-License-Identifier: MIT
// Baseline: the same window and the same GL calls per frame as the viewer,
// from a plain loop around the toolkit's event pump instead of its idle
// and redisplay callbacks. The limit for any viewer that draws this frame.
#include <GL/freeglut.h>

#include "viewer.h"

int main(int argc, char** argv)
{
    openWindow(&argc, argv);
    glutDisplayFunc([] {});
    glutReshapeFunc(resize);
    init();
    for (;;) {
        glutMainLoopEvent();
        display();
        yRotate = static_cast<float>(yRotate + 0.18);
        if (yRotate >= 360.0f)
            yRotate -= 360.0f;
    }
}
