// SPDX-License-Identifier: MIT
// The prefix's wineserver ended around a test.
#include "support/wine.h"

#include <unistd.h>

#include <utility>

#include "support/process.h"

// Runs `wineserver -k` for the prefix on construction and again on destruction, waiting up to ten
// seconds for that command before stopping it and closing its output descriptors.
FreshWineserver::FreshWineserver(std::string prefix) : prefix_(std::move(prefix)) { stop(); }

FreshWineserver::~FreshWineserver() { stop(); }

void FreshWineserver::stop() const
{
    Child server = spawn({"wineserver", "-k"}, {"WINEPREFIX=" + prefix_});
    if (waitFor(server.pid, 10000) == -1)
        ::stop(server.pid);
    for (int fd : {server.out, server.err})
        if (fd >= 0)
            close(fd);
}
