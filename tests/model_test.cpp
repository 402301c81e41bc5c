// SPDX-License-Identifier: MIT
// The mesh as it reaches OpenGL, against its ring tables and sequences.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "support/gl_recorder.h"
#include "support/mesh_tables.h"
#include "support/toolkit.h"
#include "viewer.h"

namespace {

// Checks the calls that the two mesh sections send to OpenGL, once against expected call lists and
// once against ring geometry that does not depend on those lists. Each test starts from a reset
// viewer. Those that need the calls run the sections between recorder::start and recorder::stop;
// the colour test reads the current colour back from the driver instead.
class Model : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
};

TEST_F(Model, SectionOneSendsItsColoursAndPrimitivesVertexByVertex)
{
    recorder::start();
    boobiesPt1();
    EXPECT_TRUE(sameCalls(recorder::stop(), sectionOneCalls()));
}

TEST_F(Model, SectionTwoSendsItsPrimitivesAndNoColour)
{
    recorder::start();
    boobiesPt2();
    EXPECT_TRUE(sameCalls(recorder::stop(), sectionTwoCalls()));
}

TEST_F(Model, SectionOneLeavesItsWallColourCurrentAndSectionTwoKeepsTheCallers)
{
    GLfloat c[4];
    // A colour that differs from the wall colour in each channel, so the values read afterwards
    // must come from the section.
    glColor3f(0.1f, 0.2f, 0.3f);
    boobiesPt1();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.92f);
    EXPECT_FLOAT_EQ(c[1], 0.7f);
    EXPECT_FLOAT_EQ(c[2], 0.65f);

    // Set again because section one has just replaced it; section two must leave it as it is.
    glColor3f(0.1f, 0.2f, 0.3f);
    boobiesPt2();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.1f);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 0.3f);
}

// Shape checks on what is actually sent, independent of the tables above:
// a wrong digit in a coordinate usually breaks one of them.
struct Ring {
    double z;
    int points;
    double nearest, farthest;  // distance from the axis x = 0.5, y = 0
};

TEST_F(Model, SentPointsLieOnTheirRingsWithinTheMeshExtent)
{
    recorder::start();
    boobiesPt1();
    boobiesPt2();
    std::vector<Call> calls = recorder::stop();

    std::set<std::tuple<double, double, double>> distinct;
    int vertices = 0;
    for (const Call& call : calls) {
        if (call.name != "glVertex3f")
            continue;
        ++vertices;
        distinct.insert({call.args[0], call.args[1], call.args[2]});
    }
    EXPECT_EQ(vertices, 56 + 106);
    // The centre plus the ring counts below: 1 + 5 * 10 + 11 + 27 = 89. The other 73 of the 162
    // vertices repeat a point already sent.
    EXPECT_EQ(distinct.size(), 89u);

    EXPECT_EQ(distinct.count({0.5f, 0.0f, 0.495f}), 1u) << "the centre of the top";
    const Ring rings[] = {{0.495, 10, 0.029, 0.037}, {0.48, 10, 0.029, 0.037},
                          {0.475, 10, 0.137, 0.151}, {0.47, 10, 0.137, 0.151},
                          {0.349, 10, 0.363, 0.393}, {0.185, 11, 0.445, 0.484},
                          {0.0, 27, 0.454, 0.46}};
    for (const Ring& ring : rings) {
        int found = 0;
        for (const auto& [x, y, z] : distinct) {
            // The centre shares z 0.495 with the first ring but lies on the axis, so its distance
            // of 0 would fail the lower bound of 0.029.
            if (std::fabs(z - ring.z) > 1e-6 || (x == 0.5f && y == 0.0f))
                continue;
            ++found;
            double r = std::hypot(x - 0.5, y);
            EXPECT_GE(r, ring.nearest - 0.0015) << "at z " << z << ": (" << x << ", " << y << ")";
            EXPECT_LE(r, ring.farthest + 0.0015) << "at z " << z << ": (" << x << ", " << y << ")";
        }
        EXPECT_EQ(found, ring.points) << "points at z " << ring.z;
    }
    for (const auto& [x, y, z] : distinct) {
        EXPECT_GE(x, 0.016f);
        EXPECT_LE(x, 0.976f);
        EXPECT_LE(std::fabs(y), 0.454f + 1e-7);
    }
}

}  // namespace
