// SPDX-License-Identifier: MIT
// Opening the viewer's window in the test process and waiting until it shows.
#include "toolkit_window.h"

#include <GL/freeglut.h>

#include <string>

#include "support/timing.h"
#include "viewer.h"

namespace {

bool shown = false;

void noDisplay() {}
void noResize(int, int) {}
void visibility(int state) { shown = (state == GLUT_VISIBLE); }

}  // namespace

bool openShownWindow(const char* programName, int timeoutMs)
{
    std::string name = programName;
    int argc = 1;
    char* argv[] = {name.data(), nullptr};
    openWindow(&argc, argv);
    // The tests call the viewer's callbacks themselves; the toolkit's loop
    // only has to map the window.
    glutDisplayFunc(noDisplay);
    glutReshapeFunc(noResize);
    glutVisibilityFunc(visibility);
    return timing::waitUntil(
        [] {
            glutMainLoopEvent();
            return shown;
        },
        timeoutMs, 0);
}
