// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: the window opens at the screen's
// corner, (0, 0) (glutInitWindowPosition wrapped); F11 still brings it back
// to (500, 200).

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __real_glutInitWindowPosition(int x, int y);
extern "C" void __wrap_glutInitWindowPosition(int, int) { __real_glutInitWindowPosition(0, 0); }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
