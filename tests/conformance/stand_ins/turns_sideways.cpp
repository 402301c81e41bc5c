// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: a model that turns, but about the
// horizontal axis. The frame's turn, glRotatef(angle, 0, 1, 0) (wrapped),
// goes about x instead, so the picture changes and its height with it.

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __real_glRotatef(float angle, float x, float y, float z);
extern "C" void __wrap_glRotatef(float angle, float x, float y, float z)
{
    const bool aboutTheVerticalAxis = x == 0 && y == 1 && z == 0;
    if (aboutTheVerticalAxis)
        __real_glRotatef(angle, 1, 0, 0);
    else
        __real_glRotatef(angle, x, y, z);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
