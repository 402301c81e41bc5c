// SPDX-License-Identifier: MIT
// pelk-viewer: the state that the callbacks share, and the callbacks that
// main() hands to the toolkit.
#pragma once

// Viewer state. Touched only from the toolkit's thread, so plain values.
extern bool ignoreRepeats;  // key auto-repeat is suppressed (F1)
extern bool lbuttonDown;    // the left mouse button is held down
extern bool fullscreen;     // the last F11 press asked for full screen
extern bool shaded;         // smooth shading selected; false means flat
extern float yRotate;       // angle of the model about the vertical axis, degrees

// Hands the command line to the toolkit and creates the viewer's one
// window at the start-up geometry of constants.h, single-buffered with
// depth; its rendering context is current afterwards.
void openWindow(int* argc, char** argv);

// One-time OpenGL state for the current context; always succeeds.
bool init();

// Scene rendering.
void display();
void resize(int w, int h);
void idle();

// The model: section one (tip and collar), section two (the dome).
void boobiesPt1();
void boobiesPt2();

// The shade model that `shaded` selects (smooth, or flat), for init() and
// the s key alike.
void applyShading();

// Input handling.
void keyboard(unsigned char key, int x, int y);
void keyboardup(unsigned char key, int x, int y);
void special(int key, int x, int y);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void motionPassive(int x, int y);
