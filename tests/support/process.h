// SPDX-License-Identifier: MIT
// Child processes for the tests: started with the streams a test wants,
// waited for with a time limit, and stopped with their process group.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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

// All that can be read from fd now, without waiting (fd non-blocking), or
// until end of file.
std::string readAvailable(int fd);
// Reads fd until `text` has arrived or timeoutMs has passed; returns all read.
std::string readUntil(int fd, const std::string& text, int timeoutMs = 10000);

// A console that fills after a few lines: a pipe of one page, both ends
// non-blocking, so that a full one fails the write instead of making the
// writer wait. False if the system refused.
bool smallPipe(int fds[2]);

// A whole file as bytes (empty if unreadable), and one written with a mode.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644);
