// SPDX-License-Identifier: MIT
// The POSIX half of the platform seam: the standard streams made fit for
// the echo, and the console's character set.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform.h"

namespace {

// Started with a standard descriptor closed (`pelk-viewer >&-`), the next
// open() would hand that number to the X connection, and the echo would be
// written into the X protocol stream. /dev/null keeps the number taken.
void occupyClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

void prepareProcess()
{
    occupyClosedStandardDescriptors();
    // A console that goes away must not take the viewer with it: a failed
    // echo is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
}

bool consoleTakesUtf8()
{
    // The character set of the locale the environment names (LC_ALL,
    // LC_CTYPE, LANG), read without making it the program's: set, a UTF-8
    // locale would have Xlib hand the toolkit a key's UTF-8 bytes, of which
    // the toolkit passes on the first alone (ä would arrive as 0xc3). A
    // locale that is not installed is C, as setlocale() would leave it.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (!locale)
        return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
}
