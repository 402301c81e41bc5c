// SPDX-License-Identifier: MIT
// The recording entry points that stand between the viewer and libGL.
#include "gl_recorder.h"

#include <GL/glut.h>
#include <dlfcn.h>

#include <initializer_list>

namespace {

// These variables are shared by every entry point below and are changed without a lock, so the
// recorded calls and the recorder's functions belong on one thread.
bool recording = false;
bool holdingWindowRequests = false;
// Any negative value means that the real modifiers are asked for. Zero cannot serve for that, as
// it is itself an answer: no modifier held.
int modifiersOverride = -1;
int nesting = 0;  // > 0 while a recorded call is being passed on
std::vector<Call> calls;

// Does nothing outside start() and stop(), or while another recorded call is being passed on, so
// the list holds only the outermost calls, in the order they were made.
void note(const char* name, std::initializer_list<double> args)
{
    if (recording && nesting == 0)
        calls.push_back(Call{name, std::vector<double>(args)});
}

// Calls that the libraries make on their own behalf (the toolkit's swap
// flushes, for one) reach these entry points too; only the viewer's count.
struct Nested {
    // A count and not a flag, because passed-on calls can lie inside each other: if a swap (1)
    // makes a flush (2), the end of the flush goes back to 1, and the rest of the swap stays
    // unrecorded.
    Nested() { ++nesting; }
    ~Nested() { --nesting; }
};

template <typename F>
F real(const char* name)
{
    // RTLD_NEXT starts the search after the object holding this code. Calling the function by its
    // plain name would come back to the entry point here and never end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace recorder {

// Drops whatever an earlier recording left, so each recording starts empty.
void start()
{
    calls.clear();
    recording = true;
}

// Hands the list over by moving it, since returning a namespace variable would otherwise copy it.
// What remains in `calls` does not matter, as start() clears it before the next recording.
std::vector<Call> stop()
{
    recording = false;
    return std::move(calls);
}

// Neither this setting nor the one below is touched by start() or stop(); each holds until it is
// set again. Passing -1 gives the real modifiers back.
void fakeModifiers(int modifiers) { modifiersOverride = modifiers; }
void holdWindowRequests(bool hold) { holdingWindowRequests = hold; }

}  // namespace recorder

// Each entry point: note the call, then hand it to the next definition in
// link order, the real library's.
#define LIST(...) __VA_ARGS__
// The call is noted before `nested` exists; the other way round, nothing would ever be recorded.
// The library's function is looked up once, at the first call, and kept. `recorded` comes in
// parentheses so that its commas do not split the macro's arguments, and LIST takes them off
// again: glTranslatef(1, 2, 3) is noted as {"glTranslatef", {1, 2, 3}}.
#define PASS_ON(ret, name, params, args, recorded)                                                 \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        note(#name, {LIST recorded});                                                              \
        static auto next =                                                                         \
            real<ret(*) params>(#name); /* NOLINT(bugprone-macro-parentheses): a type */           \
        Nested nested;                                                                             \
        return next args;                                                                          \
    }

// The casts to double are needed for the integer and enum arguments, because a braced list of
// doubles does not accept a narrowing conversion from them.
PASS_ON(void, glBegin, (GLenum mode), (mode), (double(mode)))
PASS_ON(void, glEnd, (), (), ())
PASS_ON(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z),
        (double(x), double(y), double(z)))
PASS_ON(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b),
        (double(r), double(g), double(b)))
PASS_ON(void, glClear, (GLbitfield mask), (mask), (double(mask)))
PASS_ON(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a),
        (double(r), double(g), double(b), double(a)))
PASS_ON(void, glClearDepth, (GLclampd depth), (depth), (double(depth)))
PASS_ON(void, glDepthFunc, (GLenum func), (func), (double(func)))
PASS_ON(void, glEnable, (GLenum cap), (cap), (double(cap)))
PASS_ON(void, glShadeModel, (GLenum mode), (mode), (double(mode)))
PASS_ON(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode), (double(face), double(mode)))
PASS_ON(void, glMatrixMode, (GLenum mode), (mode), (double(mode)))
PASS_ON(void, glLoadIdentity, (), (), ())
PASS_ON(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h),
        (double(x), double(y), double(w), double(h)))
PASS_ON(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z),
        (double(x), double(y), double(z)))
PASS_ON(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z),
        (double(x), double(y), double(z)))
PASS_ON(void, glRotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z),
        (double(a), double(x), double(y), double(z)))
PASS_ON(void, glFlush, (), (), ())
PASS_ON(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f),
        (fovy, aspect, n, f), (double(fovy), double(aspect), double(n), double(f)))
PASS_ON(void, gluLookAt,
        (GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
         GLdouble uy, GLdouble uz),
        (ex, ey, ez, cx, cy, cz, ux, uy, uz),
        (double(ex), double(ey), double(ez), double(cx), double(cy), double(cz), double(ux),
         double(uy), double(uz)))
PASS_ON(void, glutSwapBuffers, (), (), ())
PASS_ON(void, glutPostRedisplay, (), (), ())
PASS_ON(void, glutIgnoreKeyRepeat, (int ignore), (ignore), (double(ignore)))

extern "C" int glutGetModifiers()
{
    // Noted before the override is looked at, so the question appears in the list whether the
    // answer is faked or real. A faked answer never reaches the toolkit, so a test can call the
    // viewer's handlers directly, outside a real input event.
    note("glutGetModifiers", {});
    if (modifiersOverride >= 0)
        return modifiersOverride;
    static auto next = real<int (*)()>("glutGetModifiers");
    Nested nested;
    return next();
}

// Window requests: recorded, and passed on only when the test wants them.
#define WINDOW_REQUEST(name, params, args, recorded)                                               \
    extern "C" void name params                                                                    \
    {                                                                                              \
        note(#name, {LIST recorded});                                                              \
        static auto next =                                                                         \
            real<void(*) params>(#name); /* NOLINT(bugprone-macro-parentheses): a type */          \
        Nested nested;                                                                             \
        if (!holdingWindowRequests)                                                                \
            next args;                                                                             \
    }

// While requests are held, these calls still enter the list with their arguments but the window
// stays as it is, so a test can check what the viewer asked for without a real change of size,
// place or full screen.
WINDOW_REQUEST(glutFullScreen, (), (), ())
WINDOW_REQUEST(glutReshapeWindow, (int w, int h), (w, h), (double(w), double(h)))
WINDOW_REQUEST(glutPositionWindow, (int x, int y), (x, y), (double(x), double(y)))
