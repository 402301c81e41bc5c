// SPDX-License-Identifier: MIT
// The mouse callbacks: the left button's state, and their echo.
#include <GL/glut.h>

#include <iostream>

#include "echo.h"
#include "viewer.h"

void mouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON)
        lbuttonDown = (state == GLUT_DOWN);
    echoMouseButton(std::cout, button, state, x, y);
}

// Only the flag decides: which buttons the toolkit sees held does not.
void motion(int x, int y)
{
    if (lbuttonDown)
        echoDrag(std::cout, x, y);
}

void motionPassive(int x, int y) { echoMove(std::cout, x, y); }
