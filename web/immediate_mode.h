// SPDX-License-Identifier: MIT
// Immediate mode for the web build: the fixed-function calls the viewer makes,
// answered as desktop OpenGL answers them, and its primitives gathered into
// one array of triangles in clip coordinates for WebGL to draw at once.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webgl {

// Column by column, as OpenGL keeps matrices.
struct Matrix {
    float m[16];
};

constexpr Matrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// A vertex as WebGL receives it: the colour's four bytes, then x, y, z, w
// in clip coordinates.
struct Vertex {
    std::uint8_t colour[4];
    float position[4];
};
static_assert(sizeof(Vertex) == 20, "WebGL reads vertices 20 bytes apart");

// The GL state that immediate mode needs, and what it has gathered since
// the last time it was taken (drawn). Enums are OpenGL's.
class ImmediateMode {
public:
    void matrixMode(unsigned which);
    void loadIdentity();
    // The current matrix times m, as glMultMatrix.
    void multiply(const Matrix& m);
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    void rotate(float degrees, float x, float y, float z);
    // GLU's: each multiplies the current matrix.
    void perspective(double fovy, double aspect, double zNear, double zFar);
    void lookAt(const double eye[3], const double centre[3], const double up[3]);

    // In the window's pixels: lines' and points' sizes are measured there.
    void viewport(int x, int y, int width, int height);
    void colour(float r, float g, float b, float a);
    void shadeModel(unsigned which);
    void polygonMode(unsigned which);
    void lineWidth(float width);
    void pointSize(float size);

    void begin(unsigned primitive);
    void vertex(float x, float y, float z, float w);
    void end();

    // The triangles gathered since clear(), in the order drawn.
    const std::vector<Vertex>& vertices() const { return out; }
    // Forgets what was gathered, keeping the memory for the next frame.
    void clear();

private:
    // A vertex sent between begin and end: where, and in what colour (also
    // as the bytes that WebGL is given).
    struct Sent {
        float position[4];
        float colour[4];
        std::uint8_t bytes[4];
    };
    // A sent vertex in clip coordinates, as fill() puts it.
    struct Clip {
        float at[4];
    };
    // A sent vertex in clip coordinates in double precision, and its window
    // x, y and depth, as lines and points are measured.
    struct Placed {
        double clip[4];
        double window[3];
    };
    // One vertex of what end() draws: the vertex sent at `at`, in the
    // colour of the one sent at `colourOf` (the provoking vertex, flat).
    struct Put {
        int at;
        int colourOf;
    };

    std::size_t polygons(int n);
    std::size_t segments(int n);
    unsigned assemble();
    void fill();
    void place();
    void windowOf(const double clip[4], double window[3]) const;
    double clipOf(int i, double at, double d, double w) const;
    void bands();
    void squares();
    Vertex* append(int count);

    Matrix modelView = identity;
    Matrix projection = identity;
    Matrix* current = &modelView;
    int view[4] = {0, 0, 0, 0};
    float now[4] = {1, 1, 1, 1};
    std::uint8_t nowBytes[4] = {255, 255, 255, 255};
    bool flat = false;
    unsigned fillMode = GL_FILL;
    float lineSize = 1;
    float pointDiameter = 1;

    unsigned mode = GL_POINTS;  // the primitive begin gave
    bool between = false;       // begin came, and end has not
    std::vector<Sent> sent;
    // The polygons (or segments) of the primitive: polygon k has the
    // corners corners[first[k]] to corners[first[k + 1] - 1], and the
    // vertex that gives flat shading its colour, leads[k].
    std::vector<int> corners, leads;
    std::vector<std::size_t> first;
    std::vector<Put> puts;
    std::vector<Clip> clips;
    std::vector<Placed> placed;

    std::vector<Vertex> out;
};

}  // namespace webgl
