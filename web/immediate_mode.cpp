// SPDX-License-Identifier: MIT
// Immediate mode for the web build: matrices as OpenGL and GLU make them,
// each primitive built into triangles as desktop OpenGL defines it (quad
// strips, polygons, polygon modes, flat shading's provoking vertex), lines
// and points as the pixels desktop OpenGL (Mesa) gives them.
#include "immediate_mode.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace webgl {

namespace {

// a times b, into p: in single precision (T float) as OpenGL keeps its
// matrices, or in double for the lines' window positions.
template <class T>
void product(const Matrix& a, const Matrix& b, T p[16])
{
    for (std::size_t column = 0; column < 4; ++column)
        for (std::size_t row = 0; row < 4; ++row)
            p[column * 4 + row] =
                T(a.m[row]) * b.m[column * 4] + T(a.m[4 + row]) * b.m[column * 4 + 1] +
                T(a.m[8 + row]) * b.m[column * 4 + 2] + T(a.m[12 + row]) * b.m[column * 4 + 3];
}

float clamped(float c) { return c < 0 ? 0 : c > 1 ? 1 : c; }

// As an unsigned normalised byte holds it, which WebGL turns back into the
// same float: the colour a framebuffer of 8 bits a channel keeps.
std::uint8_t byteOf(float c) { return std::uint8_t(std::lrint(c * 255.0f)); }

// The corners of the two triangles of a band or a square: along, the
// band's first or second end (the square's left or right side); across,
// the side of the line (the square's bottom or top).
struct Corner {
    bool along;
    double across;
};
constexpr Corner quadCorners[6] = {{false, -1}, {true, -1}, {true, 1},
                                   {false, -1}, {true, 1},  {false, 1}};

void emit(Vertex* to, const double clip[4], const std::uint8_t rgba[4])
{
    for (int i = 0; i < 4; ++i) {
        to->colour[i] = rgba[i];
        to->position[i] = float(clip[i]);
    }
}

}  // namespace

void ImmediateMode::matrixMode(unsigned which)
{
    if (which == GL_MODELVIEW)
        current = &modelView;
    else if (which == GL_PROJECTION)
        current = &projection;
}

void ImmediateMode::loadIdentity() { *current = identity; }

void ImmediateMode::multiply(const Matrix& m)
{
    Matrix p{};
    product(*current, m, p.m);
    *current = p;
}

void ImmediateMode::translate(float x, float y, float z)
{
    float* m = current->m;
    for (int row = 0; row < 4; ++row)
        m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

void ImmediateMode::scale(float x, float y, float z)
{
    float* m = current->m;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

// OpenGL's rotation about the axis (x, y, z), which need not be of unit length.
void ImmediateMode::rotate(float degrees, float x, float y, float z)
{
    const double radians = degrees * M_PI / 180.0;
    const auto s = float(std::sin(radians)), c = float(std::cos(radians));
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0)
        return;
    x /= length;
    y /= length;
    z /= length;
    const float d = 1 - c;
    Matrix r = identity;
    r.m[0] = x * x * d + c;
    r.m[1] = y * x * d + z * s;
    r.m[2] = x * z * d - y * s;
    r.m[4] = x * y * d - z * s;
    r.m[5] = y * y * d + c;
    r.m[6] = y * z * d + x * s;
    r.m[8] = x * z * d + y * s;
    r.m[9] = y * z * d - x * s;
    r.m[10] = z * z * d + c;
    // About a coordinate axis, that axis stays exactly as it was (as in
    // OpenGL's own implementations), where (1 - c) + c may round to another
    // number than 1.
    if (y == 0 && z == 0)
        r.m[0] = 1;
    else if (x == 0 && z == 0)
        r.m[5] = 1;
    else if (x == 0 && y == 0)
        r.m[10] = 1;
    multiply(r);
}

void ImmediateMode::perspective(double fovy, double aspect, double zNear, double zFar)
{
    const double radians = fovy / 2 * M_PI / 180, depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    Matrix m = identity;
    m.m[0] = float(cotangent / aspect);
    m.m[5] = float(cotangent);
    m.m[10] = float(-(zFar + zNear) / depth);
    m.m[11] = -1;
    m.m[14] = float(-2 * zNear * zFar / depth);
    m.m[15] = 0;
    multiply(m);
}

void ImmediateMode::lookAt(const double eye[3], const double centre[3], const double up[3])
{
    const auto normalised = [](float v[3]) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0)
            return;
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    };
    const auto cross = [](const float a[3], const float b[3], float to[3]) {
        to[0] = a[1] * b[2] - a[2] * b[1];
        to[1] = a[2] * b[0] - a[0] * b[2];
        to[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3], side[3], upward[3];
    float given[3] = {float(up[0]), float(up[1]), float(up[2])};
    for (int i = 0; i < 3; ++i)
        forward[i] = float(centre[i] - eye[i]);
    normalised(forward);
    cross(forward, given, side);
    normalised(side);
    cross(side, forward, upward);
    Matrix m = identity;
    for (std::size_t i = 0; i < 3; ++i) {
        m.m[i * 4] = side[i];
        m.m[i * 4 + 1] = upward[i];
        m.m[i * 4 + 2] = -forward[i];
    }
    multiply(m);
    translate(float(-eye[0]), float(-eye[1]), float(-eye[2]));
}

void ImmediateMode::viewport(int x, int y, int width, int height)
{
    view[0] = x;
    view[1] = y;
    view[2] = width;
    view[3] = height;
}

void ImmediateMode::colour(float r, float g, float b, float a)
{
    now[0] = clamped(r);
    now[1] = clamped(g);
    now[2] = clamped(b);
    now[3] = clamped(a);
    for (int i = 0; i < 4; ++i)
        nowBytes[i] = byteOf(now[i]);
}

void ImmediateMode::shadeModel(unsigned which)
{
    if (which == GL_FLAT || which == GL_SMOOTH)
        flat = which == GL_FLAT;
}

// One mode for both faces: which face a polygon shows is not known before
// WebGL draws it, so a mode given for one face alone applies to both (the
// viewer always gives both).
void ImmediateMode::polygonMode(unsigned which)
{
    if (which == GL_POINT || which == GL_LINE || which == GL_FILL)
        fillMode = which;
}

void ImmediateMode::lineWidth(float width)
{
    if (width > 0)
        lineSize = width;
}

void ImmediateMode::pointSize(float size)
{
    if (size > 0)
        pointDiameter = size;
}

void ImmediateMode::begin(unsigned primitive)
{
    mode = primitive;
    between = true;
    sent.clear();
}

// Outside begin and end a vertex is ignored, as OpenGL leaves it undefined.
void ImmediateMode::vertex(float x, float y, float z, float w)
{
    if (!between)
        return;
    sent.push_back({{x, y, z, w},
                    {now[0], now[1], now[2], now[3]},
                    {nowBytes[0], nowBytes[1], nowBytes[2], nowBytes[3]}});
}

void ImmediateMode::end()
{
    if (!between)
        return;
    between = false;
    const unsigned putMode = assemble();
    if (puts.empty())
        return;
    if (putMode == GL_TRIANGLES)
        fill();
    else if (putMode == GL_LINES)
        bands();
    else
        squares();
}

void ImmediateMode::clear() { out.clear(); }

// Fills corners, first and leads with the primitive's polygons; their number.
std::size_t ImmediateMode::polygons(int n)
{
    corners.clear();
    first.clear();
    leads.clear();
    const auto add = [this](std::initializer_list<int> polygon, int lead) {
        first.push_back(corners.size());
        leads.push_back(lead);
        corners.insert(corners.end(), polygon);
    };
    int i = 0;
    switch (mode) {
    case GL_TRIANGLES:
        for (i = 0; i + 2 < n; i += 3)
            add({i, i + 1, i + 2}, i + 2);
        break;
    case GL_TRIANGLE_STRIP:  // every second one reversed, so that all face alike
        for (i = 0; i + 2 < n; ++i) {
            if (i % 2)
                add({i + 1, i, i + 2}, i + 2);
            else
                add({i, i + 1, i + 2}, i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (i = 1; i + 1 < n; ++i)
            add({0, i, i + 1}, i + 1);
        break;
    case GL_QUADS:
        for (i = 0; i + 3 < n; i += 4)
            add({i, i + 1, i + 2, i + 3}, i + 3);
        break;
    case GL_QUAD_STRIP:  // quad i is 2i, 2i+1, 2i+3, 2i+2
        for (i = 0; i + 3 < n; i += 2)
            add({i, i + 1, i + 3, i + 2}, i + 3);
        break;
    case GL_POLYGON:
        if (n >= 3) {
            first.push_back(0);
            leads.push_back(0);
            for (i = 0; i < n; ++i)
                corners.push_back(i);
        }
        break;
    default: break;
    }
    first.push_back(corners.size());
    return leads.size();
}

// The segments of a line primitive, each led by its second vertex: their
// ends into corners, two a segment; their number.
std::size_t ImmediateMode::segments(int n)
{
    corners.clear();
    const auto add = [this](int a, int b) {
        corners.push_back(a);
        corners.push_back(b);
    };
    int i = 0;
    switch (mode) {
    case GL_LINES:
        for (i = 0; i + 1 < n; i += 2)
            add(i, i + 1);
        break;
    case GL_LINE_STRIP:
        for (i = 0; i + 1 < n; ++i)
            add(i, i + 1);
        break;
    case GL_LINE_LOOP:  // the closing segment is led by the first vertex
        for (i = 0; i + 1 < n; ++i)
            add(i, i + 1);
        if (n > 2)
            add(n - 1, 0);
        break;
    default: break;
    }
    return corners.size() / 2;
}

// The primitive as what is drawn: puts, in the primitives it returns
// (GL_TRIANGLES, GL_LINES or GL_POINTS).
unsigned ImmediateMode::assemble()
{
    puts.clear();
    const int n = int(sent.size());
    const auto put = [this](int at, int lead) { puts.push_back({at, flat ? lead : at}); };
    if (mode == GL_POINTS) {
        for (int p = 0; p < n; ++p)
            put(p, p);
        return GL_POINTS;
    }
    if (const std::size_t count = segments(n)) {
        for (std::size_t k = 0; k < 2 * count; k += 2) {
            put(corners[k], corners[k + 1]);
            put(corners[k + 1], corners[k + 1]);
        }
        return GL_LINES;
    }
    const std::size_t count = polygons(n);
    for (std::size_t g = 0; g < count; ++g) {
        const std::size_t from = first[g], to = first[g + 1];
        const int lead = leads[g];
        if (fillMode == GL_POINT) {
            for (std::size_t k = from; k < to; ++k)
                put(corners[k], lead);
        } else if (fillMode == GL_LINE) {  // the edges all round
            for (std::size_t k = from; k < to; ++k) {
                put(corners[k], lead);
                put(corners[k + 1 < to ? k + 1 : from], lead);
            }
        } else {  // convex polygons as fans, their winding kept
            for (std::size_t k = from + 1; k + 1 < to; ++k) {
                put(corners[from], lead);
                put(corners[k], lead);
                put(corners[k + 1], lead);
            }
        }
    }
    return fillMode == GL_POINT ? GL_POINTS : fillMode == GL_LINE ? GL_LINES : GL_TRIANGLES;
}

// Room for count more vertices after what is there.
Vertex* ImmediateMode::append(int count)
{
    const std::size_t at = out.size();
    out.resize(at + std::size_t(count));
    return &out[at];
}

// Triangles, in clip coordinates as the GPU's vertex stage would give
// them: the projection times the model-view matrix, then times each vertex,
// in single precision (on Mesa's llvmpipe, the native build's pixels).
void ImmediateMode::fill()
{
    float m[16];
    product(projection, modelView, m);
    clips.resize(sent.size());
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const float* v = sent[k].position;
        for (int i = 0; i < 4; ++i)
            clips[k].at[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    }
    Vertex* to = append(int(puts.size()));
    for (const Put& p : puts) {
        std::memcpy(to->colour, sent[std::size_t(p.colourOf)].bytes, sizeof to->colour);
        std::memcpy(to->position, clips[std::size_t(p.at)].at, sizeof to->position);
        ++to;
    }
}

// Each vertex sent in clip coordinates, in double precision, and its
// window x, y and depth: where lines and points are measured.
void ImmediateMode::place()
{
    double toClip[16];
    product(projection, modelView, toClip);
    placed.resize(sent.size());
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const float* v = sent[k].position;
        double* clip = placed[k].clip;
        for (int row = 0; row < 4; ++row)
            clip[row] = toClip[row] * v[0] + toClip[4 + row] * v[1] + toClip[8 + row] * v[2] +
                        toClip[12 + row] * v[3];
        windowOf(clip, placed[k].window);
    }
}

void ImmediateMode::windowOf(const double clip[4], double window[3]) const
{
    window[0] = (clip[0] / clip[3] + 1) * view[2] / 2 + view[0];
    window[1] = (clip[1] / clip[3] + 1) * view[3] / 2 + view[1];
    window[2] = clip[2] / clip[3];
}

// The window position (x or y) `at`, moved by d pixels, as clip
// coordinates of w; i is 0 for x, 1 for y.
double ImmediateMode::clipOf(int i, double at, double d, double w) const
{
    return ((at + d - view[i]) * 2 / view[2 + i] - 1) * w;
}

// Lines with the depth desktop GL (Mesa) gives them, as thin triangles:
// each segment a band one pixel high across an x-major line (wide, across
// a y-major one) centred on it, which covers the pixel nearest the line in
// each column (row) it crosses, at the depth the line has in that column
// (row), as Mesa's lines have it. WebGL's own lines give a pixel the depth
// of the line's point nearest to its centre instead; that differs by up
// to the depth the line gains over half a pixel, more than the outline and
// its own filled polygon differ by near their shared edge, so under
// GL_LEQUAL the outline lost there on hundreds of pixels where desktop
// GL's wins (and won where it loses). The ends are cut square, not by the
// diamond-exit rule. The bands are given in clip coordinates, worked out
// in double precision from the window's pixels.
void ImmediateMode::bands()
{
    if (view[2] == 0 || view[3] == 0)
        return;
    place();
    struct End {
        Placed at;
        std::uint8_t rgba[4];
    };
    const auto endOf = [this](const Put& p) {
        End e{placed[std::size_t(p.at)], {}};
        std::memcpy(e.rgba, sent[std::size_t(p.colourOf)].bytes, sizeof e.rgba);
        return e;
    };
    // Cut at the near plane (z = -w), as OpenGL clips a line before it is
    // drawn: the other planes cut the bands as any triangle.
    const auto cut = [this](End& outside, const Put& away, const Put& near, double from,
                            double to) {
        const double t = from / (from - to);
        const double* inside = placed[std::size_t(near.at)].clip;
        const float* outer = sent[std::size_t(away.colourOf)].colour;
        const float* inner = sent[std::size_t(near.colourOf)].colour;
        for (int i = 0; i < 4; ++i) {
            outside.at.clip[i] += t * (inside[i] - outside.at.clip[i]);
            outside.rgba[i] = byteOf(outer[i] + float(t) * (inner[i] - outer[i]));
        }
        windowOf(outside.at.clip, outside.at.window);
    };
    const double half = lineSize / 2;
    for (std::size_t k = 0; k + 1 < puts.size(); k += 2) {
        End a = endOf(puts[k]), b = endOf(puts[k + 1]);
        const double da = a.at.clip[2] + a.at.clip[3], db = b.at.clip[2] + b.at.clip[3];
        if (da < 0 && db < 0)
            continue;
        if (da < 0)
            cut(a, puts[k], puts[k + 1], da, db);
        else if (db < 0)
            cut(b, puts[k + 1], puts[k], db, da);
        if (!(a.at.clip[3] > 0) || !(b.at.clip[3] > 0))
            continue;
        const double *wa = a.at.window, *wb = b.at.window;
        // Half a pixel either side across the line's minor axis.
        const bool xMajor = std::abs(wb[0] - wa[0]) >= std::abs(wb[1] - wa[1]);
        const double ox = xMajor ? 0 : half, oy = xMajor ? half : 0;
        Vertex* to = append(6);
        for (const Corner& c : quadCorners) {
            const End& e = c.along ? b : a;
            const double w = e.at.clip[3];
            const double clip[4] = {clipOf(0, e.at.window[0], c.across * ox, w),
                                    clipOf(1, e.at.window[1], c.across * oy, w), e.at.window[2] * w,
                                    w};
            emit(to++, clip, e.rgba);
        }
    }
}

// Points as the squares Mesa draws: pointDiameter pixels wide, centred on
// the point's window position, covering the pixels whose centres they hold.
void ImmediateMode::squares()
{
    if (view[2] == 0 || view[3] == 0)
        return;
    place();
    const double half = double(pointDiameter) / 2;
    for (const Put& p : puts) {
        const Placed& at = placed[std::size_t(p.at)];
        const double w = at.clip[3];
        if (!(w > 0) || at.clip[2] < -w)
            continue;
        const std::uint8_t* rgba = sent[std::size_t(p.colourOf)].bytes;
        Vertex* to = append(6);
        for (const Corner& c : quadCorners) {
            const double clip[4] = {clipOf(0, at.window[0], c.along ? half : -half, w),
                                    clipOf(1, at.window[1], c.across * half, w), at.clip[2], w};
            emit(to++, clip, rgba);
        }
    }
}

}  // namespace webgl
