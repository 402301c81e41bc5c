// SPDX-License-Identifier: MIT
// The key callbacks: what character and special keys change, and their echo.
#include <GL/glut.h>

#include <cstdlib>
#include <iostream>

#include "constants.h"
#include "echo.h"
#include "platform.h"
#include "viewer.h"

namespace {

// The letters that act on release and are silent on press: the
// background each one sets, alpha 0 (s switches the shading instead).
struct ActionLetter {
    unsigned char key;
    bool switchesShading;
    float red, green, blue;
};
constexpr ActionLetter actionLetters[] = {
    {'b', false, 0.71f, 1.0f, 0.89f}, {'g', false, 0.0f, 1.0f, 0.3f},
    {'h', false, 0.0f, 0.0f, 0.0f},   {'i', false, 1.0f, 0.78f, 0.78f},
    {'o', false, 1.0f, 0.4f, 0.04f},  {'p', false, 0.89f, 0.0f, 1.0f},
    {'s', true, 0.0f, 0.0f, 0.0f},    {'u', false, 0.5f, 0.5f, 0.5f},
    {'w', false, 1.0f, 1.0f, 1.0f},   {'y', false, 1.0f, 1.0f, 0.0f},
};

const ActionLetter* actionLetter(unsigned char key)
{
    for (const ActionLetter& letter : actionLetters)
        if (letter.key == key)
            return &letter;
    return nullptr;
}

}  // namespace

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
        applyShading();
    } else {
        glClearColor(letter->red, letter->green, letter->blue, 0.0f);
    }
    echoLifted(std::cout, key);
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
            enterFullScreen();
        } else {
            // Back to the start-up geometry, not to whatever came before.
            glutReshapeWindow(windowWidth, windowHeight);
            glutPositionWindow(windowX, windowY);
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
