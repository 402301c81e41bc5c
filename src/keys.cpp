// SPDX-License-Identifier: MIT
#include <GL/glut.h>

#include <cstdlib>
#include <iostream>

#include "echo.h"
#include "viewer.h"

void keyboard(unsigned char key, int x, int y)
{
    if (key == 27)
        std::exit(0);

    if (const char* text = keyPressText(key))
        echoLine(std::cout, text);
    else if (!actionLetter(key))
        echoPosition(std::cout, key, x, y);

    if (const char* text = modifierText(glutGetModifiers()))
        echoLine(std::cout, text);
}

void keyboardup(unsigned char key, int, int)
{
    const ActionLetter* letter = actionLetter(key);
    if (!letter)
        return;
    if (letter->switchesShading) {
        shaded = !shaded;
        glShadeModel(shaded ? GL_SMOOTH : GL_FLAT);
    } else {
        glClearColor(letter->red, letter->green, letter->blue, 0.0f);
    }
    echoLine(std::cout, letter->lifted);
}

void special(int key, int, int)
{
    switch (key) {
    case GLUT_KEY_F1:
        ignoreRepeats = !ignoreRepeats;
        glutIgnoreKeyRepeat(ignoreRepeats ? 1 : 0);
        echoLine(std::cout, repeatsText(ignoreRepeats));
        return;
    case GLUT_KEY_F11:
        fullscreen = !fullscreen;
        if (fullscreen) {
            glutFullScreen();
        } else {
            // Back to the start-up geometry, not to whatever came before.
            glutReshapeWindow(600, 560);
            glutPositionWindow(500, 200);
        }
        break;
    case GLUT_KEY_INSERT:
        if (const char* text = insertText(glutGetModifiers()))
            echoLine(std::cout, text);
        return;
    default: break;
    }
    if (const char* text = specialKeyText(key))
        echoLine(std::cout, text);
}
