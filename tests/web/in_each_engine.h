// SPDX-License-Identifier: MIT
// Tests that run once in each browser engine, each named for its engine as
// CTest shows it (web_test.cpp, phone_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/viewer_under_test.h"

// Parameters as CTest's names show them.
inline void PrintTo(Platform p, std::ostream* out) { *out << platformName(p); }

// The test's name ends in its engine's.
inline std::string engineName(const ::testing::TestParamInfo<Platform>& info)
{
    return platformName(info.param);
}

// A test that runs once in each engine.
class InEachEngine : public ::testing::TestWithParam<Platform> {};

#define IN_EACH_ENGINE(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(browserEngines()), engineName)
