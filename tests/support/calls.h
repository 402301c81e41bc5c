// SPDX-License-Identifier: MIT
// A GL call as a name and its arguments, as a test records or reads it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct Call {
    std::string name;
    std::vector<double> args;
    bool operator==(const Call& other) const { return name == other.name && args == other.args; }
};

std::ostream& operator<<(std::ostream& out, const Call& call);

// Equal call lists, or the first place where they part, with context.
::testing::AssertionResult sameCalls(const std::vector<Call>& actual,
                                     const std::vector<Call>& expected);
