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
    else if (!isActionLetter(key))
        echoPosition(std::cout, key, x, y);

    if (const char* text = modifierText(glutGetModifiers()))
        echoLine(std::cout, text);
}

void keyboardup(unsigned char key, int, int)
{
    switch (key) {
    case 'b': glClearColor(0.71f, 1.0f, 0.89f, 0.0f); break;
    case 'g': glClearColor(0.0f, 1.0f, 0.3f, 0.0f); break;
    case 'h': glClearColor(0.0f, 0.0f, 0.0f, 0.0f); break;
    case 'i': glClearColor(1.0f, 0.78f, 0.78f, 0.0f); break;
    case 'o': glClearColor(1.0f, 0.4f, 0.04f, 0.0f); break;
    case 'p': glClearColor(0.89f, 0.0f, 1.0f, 0.0f); break;
    case 'u': glClearColor(0.5f, 0.5f, 0.5f, 0.0f); break;
    case 'w': glClearColor(1.0f, 1.0f, 1.0f, 0.0f); break;
    case 'y': glClearColor(1.0f, 1.0f, 0.0f, 0.0f); break;
    case 's':
        shaded = !shaded;
        glShadeModel(shaded ? GL_SMOOTH : GL_FLAT);
        break;
    default:
        return;
    }
    echoLine(std::cout, keyReleaseText(key));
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
    default:
        break;
    }
    if (const char* text = specialKeyText(key))
        echoLine(std::cout, text);
}
