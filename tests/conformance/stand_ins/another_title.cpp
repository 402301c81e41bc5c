// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: the window titled "Pelk Viewer"
// (glutCreateWindow wrapped), and all else as the viewer has it.

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __real_glutCreateWindow(const char* title);
extern "C" int __wrap_glutCreateWindow(const char*)
{
    return __real_glutCreateWindow("Pelk Viewer");
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
