// SPDX-License-Identifier: MIT
// The model: a fixed mesh of 89 points on seven rings around the axis
// x = 0.5, y = 0, sent in immediate mode. Ring points are written by label
// (ring letter, index counter-clockwise seen from +z), and every primitive
// as the sequence of labels it sends, repeats included.
#include <GL/gl.h>

#include <cstddef>

#include "viewer.h"

namespace {

struct Point {
    float x, y, z;
};

// A point of a lower ring that sits under (or over) a point of another.
constexpr Point at(Point p, float z) { return {p.x, p.y, z}; }
// The image of a point in the plane y = 0.
constexpr Point mirrored(Point p) { return {p.x, -p.y, p.z}; }

constexpr float zA = 0.495f, zB = 0.48f, zC = 0.475f, zD = 0.47f;
constexpr float zE = 0.349f, zF = 0.185f, zG = 0.0f;

// clang-format off
// Centre of the top.
constexpr Point P{0.5f, 0.0f, zA};

// Ring A, the rim of the tip cap.
constexpr Point A0{0.535f, -0.011f, zA}, A1{0.535f, 0.011f, zA}, A2{0.52f, 0.025f, zA},
    A3{0.5f, 0.029f, zA}, A4{0.484f, 0.025f, zA}, A5{0.469f, 0.011f, zA},
    A6{0.469f, -0.008f, zA}, A7{0.483f, -0.025f, zA}, A8{0.5f, -0.029f, zA},
    A9{0.524f, -0.022f, zA};

// Ring B, the foot of the tip wall, under ring A.
constexpr Point B0 = at(A0, zB), B1 = at(A1, zB), B2 = at(A2, zB), B3 = at(A3, zB),
    B4 = at(A4, zB), B5 = at(A5, zB), B6 = at(A6, zB), B7 = at(A7, zB),
    B8 = at(A8, zB), B9 = at(A9, zB);

// Ring C, the outer edge of the collar.
constexpr Point C0{0.647f, -0.029f, zC}, C1{0.637f, 0.055f, zC}, C2{0.575f, 0.12f, zC},
    C3{0.5f, 0.146f, zC}, C4{0.414f, 0.11f, zC}, C5{0.356f, 0.046f, zC},
    C6{0.353f, -0.029f, zC}, C7{0.403f, -0.103f, zC}, C8{0.49f, -0.137f, zC},
    C9{0.59f, -0.115f, zC};

// Ring D, the top of the dome, just under ring C: the gap between the two
// sections.
constexpr Point D0 = at(C0, zD), D1 = at(C1, zD), D2 = at(C2, zD), D3 = at(C3, zD),
    D4 = at(C4, zD), D5 = at(C5, zD), D6 = at(C6, zD), D7 = at(C7, zD),
    D8 = at(C8, zD), D9 = at(C9, zD);

// Ring E.
constexpr Point E0{0.887f, 0.012f, zE}, E1{0.832f, 0.164f, zE}, E2{0.654f, 0.333f, zE},
    E3{0.361f, 0.335f, zE}, E4{0.161f, 0.155f, zE}, E5{0.107f, 0.0f, zE},
    E6{0.145f, -0.136f, zE}, E7{0.315f, -0.335f, zE}, E8{0.685f, -0.335f, zE},
    E9{0.851f, -0.132f, zE};

// Ring F; F10 lies between F9 and F0 and has no partner in ring E.
constexpr Point F0{0.976f, 0.014f, zF}, F1{0.908f, 0.202f, zF}, F2{0.69f, 0.409f, zF},
    F3{0.329f, 0.411f, zF}, F4{0.084f, 0.191f, zF}, F5{0.016f, 0.0f, zF},
    F6{0.064f, -0.167f, zF}, F7{0.272f, -0.411f, zF}, F8{0.728f, -0.411f, zF},
    F9{0.932f, -0.163f, zF}, F10{0.956f, -0.067f, zF};

// Ring G, the base; G14 to G26 mirror G13 down to G1.
constexpr Point G0{0.956f, 0.0f, zG}, G1{0.949f, 0.1f, zG}, G2{0.913f, 0.2f, zG},
    G3{0.836f, 0.313f, zG}, G4{0.756f, 0.382f, zG}, G5{0.647f, 0.433f, zG},
    G6{0.556f, 0.454f, zG}, G7{0.451f, 0.454f, zG}, G8{0.331f, 0.425f, zG},
    G9{0.236f, 0.371f, zG}, G10{0.167f, 0.309f, zG}, G11{0.087f, 0.193f, zG},
    G12{0.062f, 0.131f, zG}, G13{0.047f, 0.047f, zG};
constexpr Point G14 = mirrored(G13), G15 = mirrored(G12), G16 = mirrored(G11),
    G17 = mirrored(G10), G18 = mirrored(G9), G19 = mirrored(G8), G20 = mirrored(G7),
    G21 = mirrored(G6), G22 = mirrored(G5), G23 = mirrored(G4), G24 = mirrored(G3),
    G25 = mirrored(G2), G26 = mirrored(G1);

// The six primitives. The repeats at the ends close each surface around
// the axis.
constexpr Point tipCap[] = {P, A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A0};

constexpr Point tipWall[] = {A0, B0, A1, B1, A2, B2, A3, B3, A4, B4, A5,
                             B5, A6, B6, A7, B7, A8, B8, A9, B9, A0, B0};

constexpr Point collar[] = {C0, B0, C1, B1, C2, B2, C3, B3, C4, B4, C5,
                            B5, C6, B6, C7, B7, C8, B8, C9, B9, C0, B0};

constexpr Point upperBand[] = {E0, D1, E1, D2, E2, D3, E3, D4, E4, D5, E5,
                               D6, E6, D7, E7, D8, E8, D9, E9, D0, E0, D1};

// The last quad, E0 F10 F0 E0, fills as the triangle that takes in F10.
constexpr Point middleBand[] = {E0, F0, E1, F1, E2, F2, E3, F3, E4, F4, E5, F5,
                                E6, F6, E7, F7, E8, F8, E9, F9, E0, F10, E0, F0};

constexpr Point skirt[] = {
    F0, G0,  G1,  G2,  F0,  F1,  G2,  F2,  G3,  G4,  F2,  G5,  F3,  G6,  G7,
    F3, G8,  G9,  F3,  F4,  G9,  G10, F4,  G11, F5,  G12, G13, F5,  G14, G15,
    F5, G16, F6,  G17, G18, F6,  F7,  G18, G19, F7,  G20, G21, F7,  F8,  G21,
    G22, F8, G23, G24, F8,  F9,  G24, G25, F9,  F10, G25, G26, F10, G0,  F0};
// clang-format on

template <std::size_t N>
void send(GLenum mode, const Point (&sequence)[N])
{
    glBegin(mode);
    for (const Point& p : sequence)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
}

}  // namespace

void boobiesPt1()
{
    glColor3f(0.91f, 0.68f, 0.63f);
    send(GL_TRIANGLE_FAN, tipCap);
    glColor3f(0.92f, 0.7f, 0.65f);
    send(GL_QUAD_STRIP, tipWall);
    send(GL_QUAD_STRIP, collar);
}

// Draws in the caller's colour and polygon mode.
void boobiesPt2()
{
    send(GL_TRIANGLE_STRIP, upperBand);
    send(GL_QUAD_STRIP, middleBand);
    send(GL_TRIANGLE_STRIP, skirt);
}
