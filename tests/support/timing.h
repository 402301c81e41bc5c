// SPDX-License-Identifier: MIT
// Deadlines and pauses for tests that poll what a real program does.
#pragma once

#include <chrono>
#include <thread>

namespace timing {

using Clock = std::chrono::steady_clock;

inline Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace timing
