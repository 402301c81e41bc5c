// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: every exit(0) of the viewer's code
// ends the process with status 3 instead (-Wl,--wrap=exit), so Escape's
// status is wrong and nothing else is. The toolkit's own exit is not wrapped.
#include <cstdlib>

// The linker's names for the wrapped and the real function.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) { __real_exit(status == 0 ? 3 : status); }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
