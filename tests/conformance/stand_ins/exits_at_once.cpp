// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: a program that ends at once, as one
// whose toolkit finds no display does (glutInit wrapped).
#include <cstdio>
#include <cstdlib>

// The linker's name for the wrapped function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" [[noreturn]] void __wrap_glutInit(int*, char**)
{
    std::fputs("stand-in: failed to open display\n", stderr);
    std::exit(1);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
