// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: a model that never turns. Its idle
// callback (glutIdleFunc wrapped) asks for frames and turns nothing, so
// key releases still show.
#include <GL/glut.h>

namespace {

void redrawOnly() { glutPostRedisplay(); }

}  // namespace

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __real_glutIdleFunc(void (*idle)());
extern "C" void __wrap_glutIdleFunc(void (*)()) { __real_glutIdleFunc(redrawOnly); }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
