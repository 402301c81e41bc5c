// SPDX-License-Identifier: MIT
// Deadlines and pauses for tests that poll what a real program does.
#pragma once

#include <chrono>
#include <thread>

namespace timing {

using Clock = std::chrono::steady_clock;

inline Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Asks `done` every stepMs until it says true or timeoutMs have passed, and
// says whether it did. It is asked once more at the deadline, so a timeout
// of 0 asks once and a condition met just in time is seen.
template <typename Predicate>
bool waitUntil(Predicate done, int timeoutMs, int stepMs = 20)
{
    for (const auto end = after(timeoutMs);; pause(stepMs)) {
        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
    }
}

// The value `read` gives once it has stayed the same for stillMs, asked
// every 20 ms; after timeoutMs, the last one read.
template <typename Read>
auto settledValue(Read read, int stillMs, int timeoutMs)
{
    auto last = read();
    auto still = after(stillMs);
    waitUntil(
        [&] {
            auto now = read();
            if (!(now == last)) {
                last = now;
                still = after(stillMs);
            }
            return Clock::now() >= still;
        },
        timeoutMs);
    return last;
}

}  // namespace timing
