// SPDX-License-Identifier: MIT
// A build broken on purpose, for the kit's own test: the viewer's objects
// linked with -Wl,--wrap=exit, so that every exit(0) of its code ends the
// process with status 3 instead. The toolkit's own exit is not wrapped.
#include <cstdlib>

// The linker's names for the wrapped and the real exit.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) { __real_exit(status == 0 ? 3 : status); }
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
