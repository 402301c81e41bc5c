// SPDX-License-Identifier: MIT
// The fixed-function GL and GLU calls of the web build, answered in wasm by
// one ImmediateMode; what it gathers goes to WebGL in one call
// (library_webgl_arrays.js) when the frame ends (glFlush, glFinish) and
// before WebGL's own state or the framebuffer changes (glClear, glEnable,
// glDisable, glDepthFunc, glViewport). Only the calls and forms
// the viewer makes, and a few of their kin, are here: any other
// fixed-function call stops the link.
#include <GL/gl.h>
#include <GL/glu.h>

#include "immediate_mode.h"

extern "C" {
// WebGL's own calls (emscripten's library_webgl.js).
void emscripten_glClear(GLbitfield mask);
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glFinish();
// library_webgl_arrays.js
void pelk_webgl_draw(const webgl::Vertex* vertices, int count);
void pelk_webgl_viewport(int x, int y, int width, int height);
}

namespace {

webgl::ImmediateMode immediate;

// A program that never ends its frames still draws in bounded memory.
constexpr std::size_t mostVertices = std::size_t{1} << 16;

void send()
{
    const auto& vertices = immediate.vertices();
    if (vertices.empty())
        return;
    pelk_webgl_draw(vertices.data(), int(vertices.size()));
    immediate.clear();
}

}  // namespace

// The viewer sets its viewport (glViewport) before it first draws.
void glBegin(GLenum mode) { immediate.begin(mode); }

void glEnd()
{
    immediate.end();
    if (immediate.vertices().size() >= mostVertices)
        send();
}

void glVertex2f(GLfloat x, GLfloat y) { immediate.vertex(x, y, 0, 1); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { immediate.vertex(x, y, z, 1); }
void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { immediate.vertex(x, y, z, w); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { immediate.colour(r, g, b, 1); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { immediate.colour(r, g, b, a); }

void glShadeModel(GLenum mode) { immediate.shadeModel(mode); }
// face: one mode for both (ImmediateMode::polygonMode).
void glPolygonMode(GLenum, GLenum mode) { immediate.polygonMode(mode); }
void glLineWidth(GLfloat width) { immediate.lineWidth(width); }
void glPointSize(GLfloat size) { immediate.pointSize(size); }

void glMatrixMode(GLenum mode) { immediate.matrixMode(mode); }
void glLoadIdentity() { immediate.loadIdentity(); }
void glMultMatrixf(const GLfloat* m)
{
    webgl::Matrix matrix{};
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = m[i];
    immediate.multiply(matrix);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { immediate.translate(x, y, z); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { immediate.scale(x, y, z); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { immediate.rotate(angle, x, y, z); }

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    immediate.perspective(fovy, aspect, zNear, zFar);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    const double eye[3] = {eyeX, eyeY, eyeZ}, centre[3] = {centreX, centreY, centreZ},
                 up[3] = {upX, upY, upZ};
    immediate.lookAt(eye, centre, up);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    send();
    immediate.viewport(x, y, width, height);
    pelk_webgl_viewport(x, y, width, height);
}

void glClear(GLbitfield mask)
{
    send();
    emscripten_glClear(mask);
}

void glEnable(GLenum cap)
{
    send();
    emscripten_glEnable(cap);
}

void glDisable(GLenum cap)
{
    send();
    emscripten_glDisable(cap);
}

void glDepthFunc(GLenum func)
{
    send();
    emscripten_glDepthFunc(func);
}

// WebGL shows what was drawn once the browser composes the page: a flush
// has nothing more to do than send it.
void glFlush() { send(); }

void glFinish()
{
    send();
    emscripten_glFinish();
}
