// SPDX-License-Identifier: MIT
// A wineserver of a test's own, for the Windows build under Wine.
#pragma once

#include <string>

// Ends the prefix's wineserver when made and again when it goes: one left
// from the last test would still hold on to that test's X server, gone by
// now. Made before the session, so that it outlives the viewer.
class FreshWineserver {
public:
    explicit FreshWineserver(std::string prefix);
    ~FreshWineserver();
    FreshWineserver(const FreshWineserver&) = delete;
    FreshWineserver& operator=(const FreshWineserver&) = delete;

private:
    void stop() const;
    std::string prefix_;
};
