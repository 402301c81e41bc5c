// SPDX-License-Identifier: MIT
// The keys and the mouse as a person uses them on the real viewer: what it
// writes for each press, release and mouse event, byte for byte (the echo
// cases every build shares), also under the keyboard layouts of other
// countries; held keys repeating until F1 switches repeats off; and
// Escape, which ends it.
#include <gtest/gtest.h>

#include "shared/checks.h"
#include "shared/echo_cases.h"
#include "shared/layouts.h"
#include "support/viewer_session.h"

namespace {

class Echo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(viewer.failure(), ""); }
    ViewerSession viewer;
};

TEST_F(Echo, CharacterKeyPresses) { runCases(viewer, characterKeyCases()); }

TEST_F(Echo, PositionFollowsThePointerInsideAndOutside) { runCases(viewer, positionCases()); }

TEST_F(Echo, ActionLettersActOnRelease) { runCases(viewer, actionLetterCases()); }

TEST_F(Echo, SpecialKeys) { runCases(viewer, specialKeyCases()); }

TEST_F(Echo, Mouse) { runCases(viewer, mouseCases()); }

// The layouts in the C locale, where a letter beyond ASCII goes out as the
// toolkit's byte, and in a UTF-8 one, where it goes out as UTF-8 (and the
// toolkit still gives the same byte: the locale is only asked).
struct Locale {
    const char* name;
    KeyBytes bytes;
};
void PrintTo(const Locale& l, std::ostream* out) { *out << l.name; }

class Layouts : public ::testing::TestWithParam<Locale> {};

TEST_P(Layouts, EachKeyEchoesAsTheToolkitGivesIt)
{
    ViewerSession viewer(SessionOptions().withEnv({std::string("LC_ALL=") + GetParam().name}));
    ASSERT_EQ(viewer.failure(), "");
    runLayouts(viewer, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Locales, Layouts,
                         ::testing::Values(Locale{"C", KeyBytes::Latin1},
                                           Locale{"C.UTF-8", KeyBytes::Utf8}),
                         [](const auto& param) {
                             return param.param.bytes == KeyBytes::Utf8 ? "Utf8" : "C";
                         });

TEST(KeyRepeat, HeldKeysRepeatUntilF1SwitchesRepeatsOff)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    expectHeldKeysRepeatUntilF1SwitchesRepeatsOff(viewer, 5, 5);
}

TEST(EscapeKey, EndsTheViewerWithStatusZeroAndWritesNothing)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    expectEscapeEndsItSilently(viewer);
}

}  // namespace
