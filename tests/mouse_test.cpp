// SPDX-License-Identifier: MIT
// Mouse buttons and pointer moves: what each sequence of events writes.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/toolkit.h"
#include "viewer.h"

namespace {

// Feeds sequences of GLUT mouse events straight into the viewer's callbacks, then compares the
// text they write and the left-button flag they leave. Each Gesture is one parameter of the suite:
// its events run while EchoCapture collects the output, and echo and leftHeldAfter are checked
// afterwards. The viewer is reset before each one, since some gestures end with the left button
// still held.
struct Gesture {
    const char* name;
    std::function<void()> events;
    std::string echo;
    bool leftHeldAfter;
};
// GoogleTest finds this by overload and prints the gesture's name in failure lines instead of the
// raw bytes of the struct.
void PrintTo(const Gesture& g, std::ostream* out) { *out << g.name; }

class Mouse : public ::testing::TestWithParam<Gesture> {
protected:
    void SetUp() override { resetViewer(); }
};

TEST_P(Mouse, WritesOneLinePerReportedEvent)
{
    EchoCapture echo;
    GetParam().events();
    EXPECT_EQ(echo.text(), GetParam().echo);
    EXPECT_EQ(lbuttonDown, GetParam().leftHeldAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, Mouse,
    ::testing::Values(
        Gesture{"RightClick",
                [] {
                    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 12, 34);
                    mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 12, 34);
                },
                "Right button pressed\nRight button lifted at (12, 34)\n", false},
        Gesture{"RightLiftOutsideTheWindow",
                [] {
                    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 5, 5);
                    // A move with just the right button down writes nothing; the position appears
                    // once, in the line for the lift.
                    motion(-40, 700);
                    mouse(GLUT_RIGHT_BUTTON, GLUT_UP, -40, 700);
                },
                "Right button pressed\nRight button lifted at (-40, 700)\n", false},
        Gesture{"LeftDrag",
                [] {
                    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 1, 1);
                    motion(2, 3);
                    motion(-4, 5);
                    motion(600, 561);
                    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 600, 561);
                    // The press and the lift of the left button write no line of their own, so
                    // this free move follows directly after the three drags.
                    motionPassive(7, 8);
                },
                "Mouse dragged with left button at (2, 3)\n"
                "Mouse dragged with left button at (-4, 5)\n"
                "Mouse dragged with left button at (600, 561)\n"
                "Mouse moved at (7, 8)\n",
                false},
        Gesture{"LeftAndRightDragTogether",
                [] {
                    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 1, 1);
                    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 1, 1);
                    // With both buttons down the move is still reported once, as a left drag, and
                    // the flag stays true because the left button is never lifted.
                    motion(9, 9);
                },
                "Right button pressed\nMouse dragged with left button at (9, 9)\n", true},
        Gesture{"MiddleButtonIsIgnored",
                [] {
                    mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 1, 1);
                    motion(2, 2);
                    mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, 2, 2);
                },
                "", false},
        Gesture{"OtherButtonsLeaveTheFlag",
                [] {
                    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 1, 1);
                    // Codes beyond GLUT's three named buttons, one lifted and one pressed: neither
                    // may clear the flag that the left press set.
                    mouse(3, GLUT_UP, 1, 1);
                    mouse(7, GLUT_DOWN, 1, 1);
                },
                "", true},
        Gesture{"LeftLiftWhenNotHeld", [] { mouse(GLUT_LEFT_BUTTON, GLUT_UP, 1, 1); }, "", false},
        Gesture{"FreeMoves",
                [] {
                    motionPassive(0, 0);
                    motionPassive(-1, 599);
                    motionPassive(300, 280);
                },
                "Mouse moved at (0, 0)\nMouse moved at (-1, 599)\nMouse moved at (300, 280)\n",
                false}),
    [](const ::testing::TestParamInfo<Gesture>& gesture) {
        // Becomes part of the test's name, so each gesture needs a unique name made of letters and
        // digits, without spaces.
        return std::string(gesture.param.name);
    });

}  // namespace
