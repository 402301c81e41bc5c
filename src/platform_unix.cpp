// SPDX-License-Identifier: MIT
#include <csignal>

#include "platform.h"

void prepareProcess()
{
    // A console that goes away must not take the viewer with it: a failed
    // echo is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
}

void nameWindow() {}
