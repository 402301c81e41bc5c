// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: the window double-buffered (the
// display mode asked for before glutCreateWindow, wrapped), and all else
// as the viewer has it; its buffer swap then shows each frame.
#include <GL/glut.h>

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __real_glutCreateWindow(const char* title);
extern "C" int __wrap_glutCreateWindow(const char* title)
{
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    return __real_glutCreateWindow(title);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
