// SPDX-License-Identifier: MIT
// Records the GL, GLU and GLUT calls that the viewer's code makes, in
// order and with their arguments, while still passing each call on to the
// real library. The test executable defines these entry points itself, so
// the viewer library's calls reach them first.
#pragma once

#include "calls.h"

namespace recorder {

void start();              // forget what was recorded and record from now on
std::vector<Call> stop();  // stop recording and hand over the calls
// glutGetModifiers answers with this value instead of asking the toolkit
// (which answers only inside a real input event); -1 restores the toolkit.
void fakeModifiers(int modifiers);
// Window requests (full screen, reshape, position) are recorded but not
// passed on, so the test window keeps its geometry.
void holdWindowRequests(bool hold);

}  // namespace recorder
