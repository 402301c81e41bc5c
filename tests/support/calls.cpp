// SPDX-License-Identifier: MIT
// GL calls printed and compared, with the place where two lists part.
#include "calls.h"

#include <algorithm>

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.name << '(';
    for (std::size_t i = 0; i < call.args.size(); ++i)
        out << (i ? ", " : "") << call.args[i];
    return out << ')';
}

::testing::AssertionResult sameCalls(const std::vector<Call>& actual,
                                     const std::vector<Call>& expected)
{
    std::size_t n = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The arguments are compared exactly, with no tolerance. A value recorded from a float
        // call is that float widened, so 0.1f does not equal the double 0.1.
        if (!(actual[i] == expected[i]))
            return ::testing::AssertionFailure()
                   << "call " << i << ": expected " << expected[i] << ", observed " << actual[i];
    }
    // Reached only when the first n calls agree, so element n of the longer list is the first
    // surplus one: with 5 observed and 3 expected, actual[3] is named as extra.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "expected " << expected.size() << " calls, observed " << actual.size()
               << (actual.size() > n ? "; first extra: " : "; first missing: ")
               << (actual.size() > n ? actual[n] : expected[n]);
    return ::testing::AssertionSuccess();
}
