// SPDX-License-Identifier: MIT
// The web build's immediate mode (web/immediate_mode.cpp) against desktop GL
// itself: each drawing made once with this driver's own immediate mode and
// once through the web build's, whose triangles this driver then draws as
// they come (in clip coordinates, as WebGL is given them), and the two
// pictures compared pixel by pixel.
#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "immediate_mode.h"
#include "support/png.h"
#include "support/toolkit.h"
#include "viewer.h"

namespace {

// The same calls as webgl::ImmediateMode, made to this driver.
struct DesktopGl {
    static void matrixMode(unsigned mode) { glMatrixMode(mode); }
    static void loadIdentity() { glLoadIdentity(); }
    static void translate(float x, float y, float z) { glTranslatef(x, y, z); }
    static void scale(float x, float y, float z) { glScalef(x, y, z); }
    static void rotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
    static void perspective(double fovy, double aspect, double zNear, double zFar)
    {
        gluPerspective(fovy, aspect, zNear, zFar);
    }
    static void lookAt(const double eye[3], const double centre[3], const double up[3])
    {
        gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
    }
    static void colour(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
    static void shadeModel(unsigned mode) { glShadeModel(mode); }
    static void polygonMode(unsigned mode) { glPolygonMode(GL_FRONT_AND_BACK, mode); }
    static void lineWidth(float width) { glLineWidth(width); }
    static void pointSize(float size) { glPointSize(size); }
    static void begin(unsigned mode) { glBegin(mode); }
    static void vertex(float x, float y, float z, float w) { glVertex4f(x, y, z, w); }
    static void end() { glEnd(); }
};

// --- the drawings, each in colours of its own vertex by vertex --------------

// A ring of n vertices around (x, y), in colours that differ from one
// vertex to the next.
template <class Gl>
void ring(Gl& gl, int n, float x, float y, float radius)
{
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n) + 0.3f;
        gl.colour(float(i % 3 == 0), float(i % 3 == 1), float(i % 2), 1);
        gl.vertex(x + radius * std::cos(a), y + radius * std::sin(a), 0, 1);
    }
}

// A strip of 2n vertices, zigzagging to the right from (x, y) (none of them
// on a pixel's edge, where rasterisers break the tie each their own way).
template <class Gl>
void strip(Gl& gl, int n, float x, float y)
{
    for (int i = 0; i < 2 * n; ++i) {
        const int pair = i / 2, side = i % 2;
        gl.colour(float(i % 3 == 0), float(i % 3 == 1), float(i % 3 == 2), 1);
        gl.vertex(x + 0.23f * float(pair) + 0.05f * float(side) + 0.0013f,
                  y + 0.37f * float(side) + 0.0017f, 0, 1);
    }
}

template <class Gl>
void primitive(Gl& gl, unsigned mode, void (*vertices)(Gl&))
{
    gl.begin(mode);
    vertices(gl);
    gl.end();
}

// Every polygon primitive.
template <class Gl>
void polygons(Gl& gl)
{
    primitive<Gl>(gl, GL_TRIANGLES, [](Gl& g) { ring(g, 9, -0.6f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_TRIANGLE_FAN, [](Gl& g) { ring(g, 7, 0.0f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_POLYGON, [](Gl& g) { ring(g, 7, 0.6f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_QUADS, [](Gl& g) { ring(g, 8, -0.6f, 0.0f, 0.3f); });
    primitive<Gl>(gl, GL_TRIANGLE_STRIP, [](Gl& g) { strip(g, 5, -0.2f, -0.2f); });
    primitive<Gl>(gl, GL_QUAD_STRIP, [](Gl& g) { strip(g, 5, -0.9f, -0.8f); });
}

// Every line primitive, and points of two sizes.
template <class Gl>
void lines(Gl& gl)
{
    primitive<Gl>(gl, GL_LINES, [](Gl& g) { ring(g, 10, -0.6f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_LINE_STRIP, [](Gl& g) { ring(g, 7, 0.0f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_LINE_LOOP, [](Gl& g) { ring(g, 7, 0.6f, 0.6f, 0.3f); });
    primitive<Gl>(gl, GL_POINTS, [](Gl& g) { ring(g, 12, -0.5f, -0.4f, 0.3f); });
    gl.pointSize(3);
    primitive<Gl>(gl, GL_POINTS, [](Gl& g) { ring(g, 12, 0.4f, -0.4f, 0.3f); });
}

// The viewer's camera and a turned solid with its outline over it: the
// depth test decides pixel by pixel between the two where they meet.
template <class Gl>
void outlinedSolid(Gl& gl)
{
    const double eye[3] = {0, 0, 1.5}, centre[3] = {0, 0, 0}, up[3] = {0, 1.5, 0};
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.perspective(45, 600.0 / 560.0, 1, 100);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    gl.lookAt(eye, centre, up);
    gl.rotate(37, 0.3f, 1, 0.2f);
    gl.scale(0.8f, 0.8f, 0.8f);
    gl.translate(0.1f, -0.05f, 0);
    for (const unsigned mode : {unsigned{GL_FILL}, unsigned{GL_LINE}}) {
        gl.polygonMode(mode);
        gl.colour(0.3f, 0.5f, mode == GL_LINE ? 0.9f : 0.2f, 1);
        gl.begin(GL_QUAD_STRIP);
        for (int i = 0; i <= 12; ++i) {
            const float a = 6.2831853f * float(i) / 12;
            gl.vertex(0.5f * std::cos(a), -0.4f, 0.5f * std::sin(a), 1);
            gl.vertex(0.3f * std::cos(a), 0.4f, 0.3f * std::sin(a), 1);
        }
        gl.end();
    }
}

// A line that runs from in front of the eye to behind it: cut where it
// leaves the view, as OpenGL clips it.
template <class Gl>
void lineThroughTheEye(Gl& gl)
{
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.perspective(60, 600.0 / 560.0, 0.5, 10);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    gl.begin(GL_LINES);
    gl.colour(1, 1, 0, 1);
    gl.vertex(0, 0, -3, 1);
    gl.colour(0, 1, 1, 1);
    gl.vertex(0.6f, 0.3f, 1, 1);
    gl.end();
}

enum class Scene { polygons, lines, outlinedSolid, lineThroughTheEye };

struct Drawing {
    const char* name;
    Scene scene;
    unsigned polygonMode;
    unsigned shading;
    float pointSize;
    // Pixels that may differ: a line's ends are cut square, where Mesa
    // applies the diamond-exit rule (each segment of a strip or a
    // polygon's edges has two).
    int allowed;
};
void PrintTo(const Drawing& d, std::ostream* out) { *out << d.name; }

const Drawing drawings[] = {
    {"FilledFlat", Scene::polygons, GL_FILL, GL_FLAT, 1, 0},
    {"FilledSmooth", Scene::polygons, GL_FILL, GL_SMOOTH, 1, 0},
    {"OutlinedFlat", Scene::polygons, GL_LINE, GL_FLAT, 1, 40},
    {"OutlinedSmooth", Scene::polygons, GL_LINE, GL_SMOOTH, 1, 40},
    {"CornersAsPoints", Scene::polygons, GL_POINT, GL_FLAT, 3, 0},
    {"LinesAndPointsFlat", Scene::lines, GL_FILL, GL_FLAT, 1, 5},
    {"LinesAndPointsSmooth", Scene::lines, GL_FILL, GL_SMOOTH, 1, 5},
    {"OutlineOverItsSolid", Scene::outlinedSolid, GL_FILL, GL_FLAT, 1, 10},
    {"LineThroughTheEye", Scene::lineThroughTheEye, GL_FILL, GL_SMOOTH, 1, 5},
};

template <class Gl>
void draw(Gl& gl, const Drawing& drawing)
{
    gl.shadeModel(drawing.shading);
    gl.polygonMode(drawing.polygonMode);
    gl.pointSize(drawing.pointSize);
    switch (drawing.scene) {
    case Scene::polygons: polygons(gl); break;
    case Scene::lines: lines(gl); break;
    case Scene::outlinedSolid: outlinedSolid(gl); break;
    case Scene::lineThroughTheEye: lineThroughTheEye(gl); break;
    }
}

// --- the pictures -----------------------------------------------------------

std::vector<Rgb> picture()
{
    glFinish();
    std::vector<unsigned char> rows(std::size_t{600} * 560 * 3);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 600, 560, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    std::vector<Rgb> pixels;
    for (int y = 559; y >= 0; --y)  // from the top, as on screen
        for (int x = 0; x < 600; ++x) {
            const unsigned char* p = &rows[std::size_t(y * 600 + x) * 3];
            pixels.push_back({p[0], p[1], p[2]});
        }
    return pixels;
}

void clearWith(unsigned polygonMode)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 600, 560);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class WebImmediateMode : public ::testing::TestWithParam<Drawing> {
protected:
    void SetUp() override { resetViewer(); }
    void TearDown() override
    {
        glLineWidth(1);
        glPointSize(1);
        resetViewer();
        resize(600, 560);
    }
};

TEST_P(WebImmediateMode, DrawsWhatDesktopGlDraws)
{
    const Drawing& drawing = GetParam();
    clearWith(GL_FILL);
    DesktopGl desktop;
    draw(desktop, drawing);
    const std::vector<Rgb> expected = picture();

    webgl::ImmediateMode web;
    web.viewport(0, 0, 600, 560);
    draw(web, drawing);
    const std::vector<webgl::Vertex>& vertices = web.vertices();
    clearWith(GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(webgl::Vertex), vertices.data()->position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(webgl::Vertex), vertices.data()->colour);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    const std::vector<Rgb> seen = picture();

    int drawn = 0, differ = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        drawn += !near(expected[i], rgb(0, 0, 0), 0);
        differ += !near(expected[i], seen[i], 1);
    }
    EXPECT_GT(drawn, 200) << "desktop GL drew too little to compare";
    std::vector<Rgb> both = expected;
    both.insert(both.end(), seen.begin(), seen.end());
    EXPECT_LE(differ, drawing.allowed)
        << differ << " of " << drawn
        << " pixels differ; desktop GL's picture above the web build's: "
        << (writePng(failedPicturePath(std::string("WebImmediateMode-") + drawing.name), 600, 1120,
                     both)
                ? failedPicturePath(std::string("WebImmediateMode-") + drawing.name)
                : std::string("(not kept)"));
}

INSTANTIATE_TEST_SUITE_P(Drawings, WebImmediateMode, ::testing::ValuesIn(drawings),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
