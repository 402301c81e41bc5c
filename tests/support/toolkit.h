// SPDX-License-Identifier: MIT
// The one toolkit window that the in-process tests draw into, opened by
// the viewer's own openWindow() on a private X server.
#pragma once

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

// Resets the viewer state and the GL state to what start-up leaves.
void resetViewer();

// While it lives, the X server shows a window manager as the platform layer
// tells one is there before full screen, and no more of one: the root
// names, in _NET_SUPPORTING_WM_CHECK, a window that names itself.
class PretendWindowManager {
public:
    PretendWindowManager();
    ~PretendWindowManager();
    PretendWindowManager(const PretendWindowManager&) = delete;
    PretendWindowManager& operator=(const PretendWindowManager&) = delete;
    bool up() const { return x_ != nullptr; }

private:
    struct X;  // the connection, and the window that names itself
    std::unique_ptr<X> x_;
};

// Captures what the viewer writes to standard output.
class EchoCapture {
public:
    EchoCapture() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~EchoCapture() { std::cout.rdbuf(saved_); }
    EchoCapture(const EchoCapture&) = delete;
    EchoCapture& operator=(const EchoCapture&) = delete;

    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* saved_;
};
