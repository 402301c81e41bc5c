// SPDX-License-Identifier: MIT
// Starting, waiting for and stopping the tests' child processes.
#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/timing.h"

namespace {

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing null is what exec needs to find the end.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd,
            int closedFd)
{
    Child child;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if ((stdoutFd < 0 && pipe(outPipe) != 0) || pipe(errPipe) != 0)
        return child;

    std::vector<std::string> args = argv;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // A child gets a preload only when asked for: the one that keeps
        // the GL driver in the sanitizer build's test process is not meant
        // for window managers, and wrappers such as apitrace set their own.
        bool replaced = entry.rfind("LD_PRELOAD=", 0) == 0;
        // Names are compared up to and including the '=', so PATH does not match PATHEXT. Dropping
        // the inherited entry leaves the child a single value for the name.
        for (const std::string& extra : env)
            if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1))
                replaced = true;
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    // Prepared before the fork, so that the child does not allocate between fork and exec, where
    // another thread's heap lock could be left held.
    std::vector<char*> cArgs = cStrings(args);
    std::vector<char*> cEnv = cStrings(environment);

    child.pid = fork();
    if (child.pid == 0) {
        // The child leads its own group, which lets stop() reach its descendants through -pid.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(stdoutFd >= 0 ? stdoutFd : outPipe[1], 1);
        dup2(errPipe[1], 2);
        // Comes after the dup2 calls, which have put the streams on 0 to 2. Inherited pipe ends
        // left open here could keep a reader elsewhere from seeing end of file.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        if (closedFd >= 0 && closedFd <= 2)
            close(closedFd);
        execvpe(cArgs[0], cArgs.data(), cEnv.data());
        // A failed exec shows up as exit status 127, not as a pid of -1. _exit skips the parent's
        // exit handlers and its copied stdio buffers.
        _exit(127);
    }
    if (stdoutFd < 0) {
        close(outPipe[1]);
        child.out = outPipe[0];
    }
    // While the parent held this write end, reading child.err would never reach end of file.
    close(errPipe[1]);
    child.err = errPipe[0];
    return child;
}

int waitFor(pid_t pid, int timeoutMs)
{
    int status = -1;
    timing::waitUntil(
        [&] {
            int s = 0;
            const pid_t r = waitpid(pid, &s, WNOHANG);
            if (r == pid)
                status = s;
            // An error from waitpid also ends the wait and leaves -1, the same answer as a
            // time-out. A child already reaped by an earlier call gives this.
            return r != 0;  // ended, or no such child
        },
        timeoutMs, 5);
    return status;
}

void stop(pid_t pid)
{
    // Needed because kill treats 0 and -1 as whole sets of processes, and -1 is the pid of a Child
    // that never started.
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    // Signalled directly too, in case the child has not reached its setpgid yet.
    kill(pid, SIGTERM);
    if (waitFor(pid, 3000) == -1) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string readAvailable(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    return text;
}

std::string readUntil(int fd, const std::string& text, int timeoutMs)
{
    std::string got;
    // poll() waits between the reads.
    timing::waitUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            // The short poll lets the time limit be checked between reads. fd must be
            // non-blocking, since readAvailable reads until nothing is left.
            if (poll(&p, 1, 50) > 0)
                got += readAvailable(fd);
            // Searches everything received so far, so text split over two reads is found.
            return got.find(text) != std::string::npos;
        },
        timeoutMs, 0);
    return got;
}

bool smallPipe(int fds[2])
{
    // F_SETPIPE_SZ returns the size actually set, hence the test for more than 0.
    return pipe(fds) == 0 && fcntl(fds[1], F_SETPIPE_SZ, 4096) > 0 &&
           fcntl(fds[1], F_SETFL, O_NONBLOCK) == 0 && fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text, mode_t mode)
{
    // The unnamed stream is closed at the end of this statement, before chmod sets the mode
    // exactly, whatever the umask.
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}
