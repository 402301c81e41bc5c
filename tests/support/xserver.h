// SPDX-License-Identifier: MIT
// A private X server for one test process: Xvfb on a display number that
// the server picks itself, so that parallel tests never collide.
#pragma once

#include <sys/types.h>

#include <string>

class XServer {
public:
    static constexpr const char* defaultScreen = "1280x1024x24";
    explicit XServer(const std::string& screen = defaultScreen);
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
