// SPDX-License-Identifier: MIT
// A private X server for one test process: Xvfb (or Xephyr, or TigerVNC's
// Xvnc) on a display number that the server picks itself, so that parallel
// tests never collide.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// Which server, its screen, and options of its own.
struct XServerOptions {
    // Xephyr runs in a window of an Xvfb of its own; Xvnc serves no VNC port.
    enum Kind { Xvfb, Xephyr, Xvnc } kind = Xvfb;
    int width = 1280, height = 1024, depth = 24;
    std::vector<std::string> args;  // more options, e.g. {"-extension", "MIT-SHM"}
};
const char* serverName(XServerOptions::Kind kind);  // "Xvfb", "Xephyr", "Xvnc"

class XServer {
public:
    static constexpr const char* defaultScreen = "1280x1024x24";
    explicit XServer(const std::string& screen = defaultScreen);
    explicit XServer(const XServerOptions& options);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server could not be started.
    const std::string& display() const { return display_; }
    // Kills the server at once, as a crash would, and waits until it is gone.
    void crash();

private:
    void start(const std::vector<std::string>& command, const std::string& hostDisplay);

    std::unique_ptr<XServer> host_;  // Xephyr's
    pid_t pid_ = -1;
    std::string display_;
};
