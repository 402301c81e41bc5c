// SPDX-License-Identifier: MIT
// The frame, the projection and the animation.
#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "support/gl_recorder.h"
#include "support/mesh_tables.h"
#include "support/oracle.h"
#include "support/png.h"
#include "support/toolkit.h"
#include "viewer.h"

namespace {

// Checks what the viewer sends and shows when it resizes, turns and draws, from single calls up to
// pixels. The recorder yields the calls of resize, idle and display, which are compared in order
// with expected lists; driver queries and pixel reads then check the resulting state.
// expectedFrame builds a frame's call list from the mesh tables, while Picture draws a frame,
// reads it back and keeps it as a PNG on failure. Every test starts from a reset viewer and ends
// by restoring the 600 by 560 area, because the Resize cases change projection and viewport.
class Render : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
    void TearDown() override { resize(600, 560); }
};

// --- projection -----------------------------------------------------------

struct ResizeCase {
    int w, h;
    double aspect;  // what gluPerspective must be given
};
void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.w << "x" << c.h; }

// Adds the parameter to the Render fixture, so each size also gets its reset and its return to 600
// by 560.
class Resize : public Render, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(Resize, FitsViewportAndPerspectiveToTheDrawingArea)
{
    const ResizeCase& c = GetParam();
    glMatrixMode(GL_PROJECTION);  // resize must select the matrices itself
    recorder::start();
    resize(c.w, c.h);
    std::vector<Call> calls = recorder::stop();
    EXPECT_TRUE(sameCalls(calls, {{"glMatrixMode", {GL_PROJECTION}},
                                  {"glLoadIdentity", {}},
                                  {"glViewport", {0, 0, double(c.w), double(c.h)}},
                                  {"gluPerspective", {45, c.aspect, 1, 100}},
                                  {"glMatrixMode", {GL_MODELVIEW}},
                                  {"glLoadIdentity", {}}}));

    // The driver is asked as well, so the recorded calls must also have taken effect.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], c.w);
    EXPECT_EQ(viewport[3], c.h);
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // A height of 0 used directly as the divisor would give an infinite aspect; this catches such
    // a value in any element.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << "projection element " << i << " is " << m[i];
    // The vertical field of view stays 45 degrees whatever the shape.
    // (The driver keeps matrices in single precision.)
    EXPECT_NEAR(m[5], 1 / std::tan(M_PI / 8), 1e-6);
    // m[0] is m[5] divided by the aspect. Comparing the ratio with 1 keeps the check sharp for
    // extreme shapes: at aspect 600, m[0] is only about 0.004.
    EXPECT_NEAR(m[0] * c.aspect / m[5], 1.0, 1e-6);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(ResizeCase{600, 560, 600.0 / 560.0},
                                           ResizeCase{800, 600, 4.0 / 3.0},
                                           ResizeCase{1280, 1024, 1.25},
                                           ResizeCase{300, 900, 1.0 / 3.0}, ResizeCase{1, 1, 1.0},
                                           // An empty drawing area gets the aspect
                                           // of a one-pixel-high one.
                                           ResizeCase{600, 0, 600.0}));

// --- animation ------------------------------------------------------------

TEST_F(Render, IdleTurnsByTheStepAndAsksForAFrame)
{
    recorder::start();
    idle();
    std::vector<Call> calls = recorder::stop();
    // The step is added in double precision and then rounded to float. The comparison is exact, so
    // the expected value is computed the same way.
    EXPECT_EQ(yRotate, static_cast<float>(0.0 + 0.18));
    EXPECT_TRUE(sameCalls(calls, {{"glutPostRedisplay", {}}}));
}

TEST_F(Render, FirstTurnSendsTheSameAnglesAsAPlainSum)
{
    float plain = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        // 2000 steps of 0.18 make 360, but the check comes before the call. The last angle
        // compared is thus the one after 1999 steps, about 359.82, just short of the wrap.
        ASSERT_EQ(yRotate, plain) << "after " << i << " calls";
        idle();
        plain = static_cast<float>(plain + 0.18);
    }
}

TEST_F(Render, AngleWrapsAt360AndStaysInRange)
{
    yRotate = 359.9f;
    idle();
    // 359.9 + 0.18 passes 360 and leaves about 0.08. The inner cast repeats the rounding to float
    // before 360 is taken off.
    EXPECT_FLOAT_EQ(yRotate, static_cast<float>(static_cast<float>(359.9f + 0.18) - 360.0f));
    // One step short of a full turn: the next call must give an angle near 0, not 360 itself,
    // because the range excludes its upper end.
    yRotate = static_cast<float>(360.0 - 0.18);
    idle();
    EXPECT_GE(yRotate, 0.0f);
    EXPECT_LT(yRotate, 1e-3f);
}

// Well past the point (2^22 degrees, some 22.4 million calls) where an
// angle that only grew would stand still.
TEST_F(Render, StillTurnsByTheStepAfterMillionsOfCalls)
{
    const long calls = 25'000'000;
    for (long i = 0; i < calls; ++i) {
        float before = yRotate;
        idle();
        float step = yRotate - before;
        // A wrap makes the difference negative: from 359.9 to 0.08 it is -359.82, and adding 360
        // gives back the step of 0.18.
        if (step < 0)
            step += 360.0f;
        // The tolerance allows for float rounding, as neighbouring floats just below 360 are about
        // 0.00003 apart. The negated range test also catches NaN, for which both comparisons are
        // false.
        if (!(yRotate >= 0.0f && yRotate < 360.0f) || std::fabs(step - 0.18f) > 1e-4f) {
            FAIL() << "call " << i << ": " << before << " -> " << yRotate;
        }
    }
}

// --- the frame ------------------------------------------------------------

std::vector<Call> expectedFrame(float angle)
{
    const oracle::Colour &f = oracle::fill, &o = oracle::outline;
    const Call fill{"glColor3f", {f.r, f.g, f.b}};
    const Call outline{"glColor3f", {o.r, o.g, o.b}};
    const Call lines{"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}};
    const Call filled{"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}};
    std::vector<Call> one = sectionOneCalls(), two = sectionTwoCalls();

    std::vector<Call> frame{
        {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
        {"glLoadIdentity", {}},
        {"gluLookAt", {0, 0, 1.5, 0, 0, 0, 0, 1.5, 0}},
        {"glTranslatef", {0.0f, 0.15f, 0.175f}},
        {"glScalef", {0.25f, 0.25f, 0.25f}},
        {"glRotatef", {angle, 0, 1, 0}},
    };
    auto add = [&frame](const std::vector<Call>& calls) {
        frame.insert(frame.end(), calls.begin(), calls.end());
    };
    add(one);
    // Section one leaves its wall colour current and section two sends no colour, so the fill
    // colour has to come between them.
    add({fill});
    add(two);
    add({outline, lines});
    // The same primitives a second time, now as lines in the outline colour over the filled ones.
    add(two);
    // Nothing resets the matrix between the copies, so this shift acts inside the scale and
    // rotation already applied. It moves the second copy one model unit, 0.25 after scaling, along
    // the turned x axis, and the pair turns together.
    add({{"glTranslatef", {-1, 0, 0}}, filled});
    add(one);
    add({fill});
    add(two);
    add({outline, lines});
    add(two);
    add({filled, {"glutSwapBuffers", {}}, {"glFlush", {}}});
    return frame;
}

TEST_F(Render, FrameSendsCameraTransformAndBothCopiesInOrder)
{
    // An angle other than the reset value of 0, so that a frame ignoring yRotate would fail.
    yRotate = 37.44f;
    recorder::start();
    display();
    EXPECT_TRUE(sameCalls(recorder::stop(), expectedFrame(37.44f)));
}

TEST_F(Render, FrameLeavesFillModeAndTheOutlineColour)
{
    display();
    // OpenGL returns two values here, the front mode and the back mode.
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], oracle::outline.r);
    EXPECT_FLOAT_EQ(c[1], oracle::outline.g);
    EXPECT_FLOAT_EQ(c[2], oracle::outline.b);
}

// --- the picture ----------------------------------------------------------

// Every pixel is one of a few flat colours: within 2 of it in each channel.
bool looksLike(const Rgb& a, const Rgb& b) { return near(a, b, 2); }

// The leading :: is needed: inside this namespace the plain name finds this overload first and
// hides the one that takes three channels.
Rgb rgb(const oracle::Colour& c) { return ::rgb(c.r, c.g, c.b); }

class Picture : public Render {
protected:
    void draw()
    {
        resize(600, 560);
        display();
        // Waits until the drawing is complete, so the read below sees the whole frame.
        glFinish();
        pixels_.assign(std::size_t(600) * 560 * 3, 0);
        // The window has a single colour buffer, so the finished frame is in the front one.
        glReadBuffer(GL_FRONT);
        // Rows are packed without padding, which at() relies on when it steps 600 * 3 bytes per
        // row.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 600, 560, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    }
    // x to the right, y downwards from the top-left corner, as on screen.
    Rgb at(int x, int y) const
    {
        // OpenGL delivers the bottom row first, so y is flipped: at(2, 2) reads row 557, from byte
        // (557 * 600 + 2) * 3 = 1002606. Coordinates are not checked and must lie within 600 by
        // 560.
        std::size_t i = (std::size_t(559 - y) * 600 + std::size_t(x)) * 3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The frame kept as a PNG, for a failure line.
    std::string kept(const std::string& what) const
    {
        // Built from the pixels already read, so the picture shows the very frame that failed. If
        // it cannot be written, the result is empty and the failure line simply lacks the path.
        std::vector<Rgb> rows;
        for (int y = 0; y < 560; ++y)
            for (int x = 0; x < 600; ++x)
                rows.push_back(at(x, y));
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = failedPicturePath(std::string(test->test_suite_name()) + "." +
                                                   test->name() + "-" + what);
        return writePng(path, 600, 560, rows) ? "; its picture: " + path : "";
    }
    // Where a model point of the given copy lands, angle 0.
    static void project(double mx, double my, double mz, int copy, int& x, int& y)
    {
        // Rebuilds the frame's camera and model transform without the rotation, so it must be kept
        // in step with expectedFrame. The push and pop preserve the caller's modelview matrix;
        // projection and viewport are taken as the last resize left them, so draw() comes first.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        gluLookAt(0, 0, 1.5, 0, 0, 0, 0, 1.5, 0);
        glTranslated(0, 0.15, 0.175);
        glScaled(0.25, 0.25, 0.25);
        glTranslated(-copy, 0, 0);
        GLdouble model[16], proj[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glPopMatrix();
        GLdouble wx, wy, wz;
        gluProject(mx, my, mz, model, proj, viewport, &wx, &wy, &wz);
        x = int(std::lround(wx));
        // gluProject counts y from the bottom; this turns it into the downward y that at()
        // expects.
        y = 559 - int(std::lround(wy));
    }

    std::vector<unsigned char> pixels_;
};

TEST_F(Picture, ShowsBothCopiesInTheirColoursOnTheClearColour)
{
    draw();
    const Rgb white = rgb(oracle::startBackground), tipCap = rgb(oracle::tipCap),
              tipWall = rgb(oracle::tipWall), fill = rgb(oracle::fill),
              outline = rgb(oracle::outline);
    // The four corners, each two pixels in from the edges, and one point near the middle of the
    // lower edge.
    for (auto [x, y] : {std::pair{2, 2}, {597, 2}, {2, 557}, {597, 557}, {300, 500}})
        EXPECT_TRUE(looksLike(at(x, y), white))
            << "at (" << x << ", " << y << "): expected " << white << ", observed " << at(x, y)
            << kept("background");
    // The centre of the top of each copy; at angle 0 the second copy lies
    // to the left of the first.
    int x1, y1, x2, y2;
    project(0.5, 0, 0.495, 0, x1, y1);
    project(0.5, 0, 0.495, 1, x2, y2);
    EXPECT_GT(x1, x2);
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y2}})
        EXPECT_TRUE(looksLike(at(x, y), tipCap))
            << "tip at (" << x << ", " << y << "): expected " << tipCap << ", observed " << at(x, y)
            << kept("tip");

    // Flat colours, nothing lit or blended: every pixel is one of the
    // model's colours or the background.
    std::map<std::string, int> count;
    for (int y = 0; y < 560; ++y)
        for (int x = 0; x < 600; ++x) {
            Rgb c = at(x, y);
            const char* name = looksLike(c, white)     ? "background"
                               : looksLike(c, fill)    ? "fill"
                               : looksLike(c, outline) ? "outline"
                               : looksLike(c, tipCap)  ? "tip cap"
                               : looksLike(c, tipWall) ? "tip wall"
                                                       : nullptr;
            // Stops at the first stray pixel, as a wrong colour could otherwise add a failure and
            // a picture for each of up to 336,000 pixels.
            if (!name) {
                ADD_FAILURE() << "unexpected colour " << c << " at (" << x << ", " << y << ")"
                              << kept("colours");
                return;
            }
            ++count[name];
        }
    // The minimum counts catch a part that is missing altogether, which the colour check alone
    // would let pass.
    EXPECT_GT(count["fill"], 10000) << kept("fill");
    EXPECT_GT(count["outline"], 500) << kept("outline");
    EXPECT_GT(count["tip cap"], 50) << kept("tip-cap");
    EXPECT_GT(count["tip wall"], 0) << kept("tip-wall");
}

TEST_F(Picture, ClearsWithTheColourTheLastReleaseSet)
{
    EchoCapture echo;
    for (const char letter : {'h', 'g'}) {
        // The release sets the clear colour, and it becomes visible only with the next display(),
        // so each letter needs its own draw().
        keyboardup(static_cast<unsigned char>(letter), 0, 0);
        draw();
        const Rgb background = rgb(oracle::colourLetter(letter).colour);
        EXPECT_TRUE(looksLike(at(2, 2), background))
            << "after " << letter << ": expected " << background << ", observed " << at(2, 2)
            << kept(std::string("after-") + letter);
    }
}

}  // namespace
