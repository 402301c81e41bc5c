// SPDX-License-Identifier: MIT
// A private X server for one test process: Xvfb on a display number that
// the server picks itself, so that parallel tests never collide.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class XServer {
public:
    explicit XServer(const std::string& screen = "1280x1024x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server could not be started.
    const std::string& display() const { return display_; }
    // Kills the server at once, as a crash would, and waits until it is gone.
    void crash();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A child process with its standard output (and optionally error) on pipes.
struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of the child's standard output
    int err = -1;  // read end of the child's standard error
};

// Starts argv[0] with the given extra environment entries ("NAME=value");
// LD_PRELOAD is not inherited, only given.
// Standard input is /dev/null. With stdoutFd >= 0 the child's standard
// output goes there instead of to a pipe. With closedFd 0, 1 or 2 the child
// starts with that standard descriptor closed.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int stdoutFd = -1, int closedFd = -1);

// Waits for the child to end, at most timeoutMs; returns its wait status,
// or -1 on time-out (the child is then left running).
int waitFor(pid_t pid, int timeoutMs);

// Ends a child and its process group if it is still running.
void stop(pid_t pid);
