// SPDX-License-Identifier: MIT
#include <GL/glut.h>

#include "platform.h"
#include "viewer.h"

int main(int argc, char** argv)
{
    prepareProcess();
    openWindow(&argc, argv);

    glutDisplayFunc(display);
    glutReshapeFunc(resize);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardup);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(motionPassive);

    if (!init())
        return 1;
    glutMainLoop();
    return 0;
}
