// SPDX-License-Identifier: MIT
// What the real viewer writes for real key presses, releases and mouse
// events, byte for byte, held to the cases the Windows build shares.
#include <gtest/gtest.h>

#include "shared_cases.h"
#include "support/viewer_session.h"

namespace {

class Echo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(viewer.failure(), "");
        viewer.focus();
        viewer.pointer(120, 45);
        viewer.settle();  // the move into the window
    }
    ViewerSession viewer;
};

TEST_F(Echo, CharacterKeyPresses) { runCases(viewer, characterKeyCases(), Platform::Linux); }

TEST_F(Echo, PositionFollowsThePointerInsideAndOutside)
{
    runCases(viewer, positionCases(), Platform::Linux);
}

TEST_F(Echo, ActionLettersActOnRelease) { runCases(viewer, actionLetterCases(), Platform::Linux); }

TEST_F(Echo, SpecialKeys) { runCases(viewer, specialKeyCases(), Platform::Linux); }

TEST_F(Echo, Mouse) { runCases(viewer, mouseCases(), Platform::Linux); }

TEST(EscapeKey, EndsTheViewerWithStatusZeroAndWritesNothing)
{
    ViewerSession viewer;
    ASSERT_EQ(viewer.failure(), "");
    expectEscapeEndsItSilently(viewer);
}

}  // namespace
