// The one toolkit window that the in-process tests draw into, made the way
// the viewer makes its own, on a private X server.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Resets the viewer state and the GL state to what start-up leaves.
void resetViewer();

// Runs the toolkit's loop until the window has been drawn on screen.
void settleWindow();

// Captures what the viewer writes to standard output, line by line.
class EchoCapture {
public:
    EchoCapture() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~EchoCapture() { std::cout.rdbuf(saved_); }
    EchoCapture(const EchoCapture&) = delete;
    EchoCapture& operator=(const EchoCapture&) = delete;

    std::string text() const { return buffer_.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream buffer_;
    std::streambuf* saved_;
};
