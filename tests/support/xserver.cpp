// SPDX-License-Identifier: MIT
// An X server started and stopped for one test.
#include "xserver.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "process.h"
#include "support/timing.h"

XServer::XServer(const std::string& screen)
{
    const std::vector<std::string> command = {"Xvfb", "-screen", "0", screen};
    start(command, "");
}

const char* serverName(XServerOptions::Kind kind)
{
    switch (kind) {
    case XServerOptions::Xephyr: return "Xephyr";
    case XServerOptions::Xvnc: return "Xvnc";
    default: return "Xvfb";
    }
}

XServer::XServer(const XServerOptions& options)
{
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string depth = std::to_string(options.depth);
    std::vector<std::string> command;
    std::string hostDisplay;
    switch (options.kind) {
    case XServerOptions::Xvfb: command = {"Xvfb", "-screen", "0", size + "x" + depth}; break;
    case XServerOptions::Xephyr:
        host_ = std::make_unique<XServer>(size + "x24");
        if (host_->display().empty())
            return;
        hostDisplay = host_->display();
        command = {"Xephyr", "-screen", size + "x" + depth};
        break;
    case XServerOptions::Xvnc:
        command = {"Xvnc",           "-geometry", size,       "-depth", depth,
                   "-SecurityTypes", "None",      "-rfbport", "-1"};
        break;
    }
    command.insert(command.end(), options.args.begin(), options.args.end());
    start(command, hostDisplay);
}

void XServer::start(const std::vector<std::string>& command, const std::string& hostDisplay)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"});
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        setpgid(0, 0);
        // Gone with the test, even when the test dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // A preload meant for the program under test (the sanitizer build
        // keeps the GL driver loaded that way) is not the server's business.
        unsetenv("LD_PRELOAD");
        if (!hostDisplay.empty())
            setenv("DISPLAY", hostDisplay.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // poll() waits between the reads; the line ends, or the pipe does.
    timing::waitUntil(
        [&] {
            char c = 0;
            if (poll(&p, 1, 100) <= 0)
                return false;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                return true;
            number += c;
            return false;
        },
        20000, 0);
    close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XServer::~XServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (waitFor(pid_, 5000) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

void XServer::crash()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
