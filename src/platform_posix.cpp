// SPDX-License-Identifier: MIT
// The POSIX half of the platform seam: the standard streams made fit for the echo.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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
