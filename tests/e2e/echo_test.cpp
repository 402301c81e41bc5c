// SPDX-License-Identifier: MIT
// The keys and the mouse as a person uses them on the real viewer: what it
// writes for each press, release and mouse event, byte for byte (the echo
// cases every build shares); held keys repeating until F1 switches repeats
// off; and Escape, which ends it.
#include <gtest/gtest.h>

#include "shared/checks.h"
#include "shared/echo_cases.h"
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
