// SPDX-License-Identifier: MIT
// The OpenGL state that start-up leaves, read back from the driver.
#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "support/oracle.h"
#include "support/toolkit.h"
#include "viewer.h"

namespace {

// Reads back the OpenGL state that start-up leaves and compares it with values stated
// independently of the viewer. perspective() computes the expected projection, and expectMatrix()
// compares a driver matrix with it or with the identity, element by element. The StartUp tests
// reset the viewer first, while the Window test queries the buffers of the existing window. A
// current OpenGL context is needed throughout, since the queries go to the driver.
std::array<double, 16> perspective(double fovy, double aspect, double zNear, double zFar)
{
    // The matrix of gluPerspective, column-major, written out from its
    // definition rather than read from GLU.
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    std::array<double, 16> m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

// Both sides are column-major, so elements compare index by index. The tolerance covers a driver
// that keeps matrices in single precision.
void expectMatrix(GLenum which, const std::array<double, 16>& expected)
{
    GLdouble m[16];
    glGetDoublev(which, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[static_cast<std::size_t>(i)], 1e-6) << "element " << i;
}

const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class StartUp : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
};

TEST_F(StartUp, ClearsToWhiteWithZeroAlpha)
{
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 1);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(c[3], 0);
}

TEST_F(StartUp, CurrentColourIsTheFillColour)
{
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], oracle::fill.r);
    EXPECT_FLOAT_EQ(c[1], oracle::fill.g);
    EXPECT_FLOAT_EQ(c[2], oracle::fill.b);
}

TEST_F(StartUp, ProjectsForTheStartUpDrawingArea)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 600);
    EXPECT_EQ(viewport[3], 560);
    // The aspect comes from the drawing area of 600 by 560, about 1.071, so m[0] is near 2.253 and
    // m[5] near 2.414.
    expectMatrix(GL_PROJECTION_MATRIX, perspective(45, 600.0 / 560.0, 1, 100));
}

TEST_F(StartUp, LeavesModelviewCurrentAndLoadedWithIdentity)
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expectMatrix(GL_MODELVIEW_MATRIX, identity);
}

TEST_F(StartUp, ShadesFlatUntilTheUserSwitches)
{
    GLint model = 0;
    glGetIntegerv(GL_SHADE_MODEL, &model);
    EXPECT_EQ(model, GL_FLAT);

    // init() reads this flag, so it has to be set before the call. The reset before the next test
    // must bring back flat shading.
    shaded = true;
    init();
    glGetIntegerv(GL_SHADE_MODEL, &model);
    EXPECT_EQ(model, GL_SMOOTH);
}

TEST_F(StartUp, DepthTestIsTheOnlyCapabilityEnabled)
{
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    // Less-or-equal lets a later fragment of the same depth through, where GL's default of less
    // would reject it.
    EXPECT_EQ(func, GL_LEQUAL);
    GLdouble depth = 0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_DOUBLE_EQ(depth, 1.0);
    // These are named one by one because OpenGL has no query that lists the enabled capabilities;
    // a new one to rule out must be added here.
    for (GLenum cap : {GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE), GLenum(GL_BLEND),
                       GLenum(GL_TEXTURE_2D), GLenum(GL_FOG)})
        EXPECT_FALSE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
}

TEST_F(StartUp, InitReportsSuccess) { EXPECT_TRUE(init()); }

// The double-buffer request comes after the window exists, so the window
// keeps the default mode: one colour buffer and a depth buffer.
TEST(Window, IsSingleBufferedRgbaWithDepth)
{
    // Both start at the opposite of what is expected, so a query that writes nothing fails the
    // test.
    GLboolean doubleBuffered = GL_TRUE, rgba = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_FALSE(doubleBuffered);
    EXPECT_TRUE(rgba);
    EXPECT_GT(depthBits, 0);
    // GLUT is asked too, so the toolkit's view of the window must agree with the driver's.
    EXPECT_EQ(glutGet(GLUT_WINDOW_DOUBLEBUFFER), 0);
}

}  // namespace
