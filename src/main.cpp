// SPDX-License-Identifier: MIT
// The entry point: the window, the nine callbacks in their order, the loop.
#include <GL/glut.h>

#include "echo.h"
#include "platform.h"
#include "viewer.h"

int main(int argc, char** argv)
{
    prepareProcess();
    prepareEcho();
    echoKeysAsUtf8(consoleTakesUtf8());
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

    // init() cannot fail (see there); the check keeps the way out.
    if (!init())
        return 1;
    glutMainLoop();
    return 0;
}
