// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: the second copy drawn over the first,
// so one shows. The move between them, glTranslatef(-1, 0, 0) (wrapped),
// moves nothing.

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __real_glTranslatef(float x, float y, float z);
extern "C" void __wrap_glTranslatef(float x, float y, float z)
{
    const bool toTheSecondCopy = x == -1 && y == 0 && z == 0;
    __real_glTranslatef(toTheSecondCopy ? 0 : x, y, z);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
