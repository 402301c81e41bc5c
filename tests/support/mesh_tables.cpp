// SPDX-License-Identifier: MIT
// The mesh as its tables give it, turned into the calls it must make.
#include "mesh_tables.h"

#include <GL/gl.h>

#include <cstdlib>
#include <sstream>

namespace {

// Splits at runs of whitespace, so the tables can pad their columns freely.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string w; in >> w;)
        result.push_back(w);
    return result;
}

// Gives the float nearest to the text, as a literal such as 0.535f does. A lone "-" would come out
// as 0, so buildPoints tests for it beforehand.
float decimal(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// Rows "i | A and B | C and D | E | F" of the ring table, "-" where a ring
// has no such index.
const char* const ringRows[] = {
    "0  0.535 -0.011  0.647 -0.029  0.887 0.012   0.976 0.014",
    "1  0.535 0.011   0.637 0.055   0.832 0.164   0.908 0.202",
    "2  0.52 0.025    0.575 0.12    0.654 0.333   0.69 0.409",
    "3  0.5 0.029     0.5 0.146     0.361 0.335   0.329 0.411",
    "4  0.484 0.025   0.414 0.11    0.161 0.155   0.084 0.191",
    "5  0.469 0.011   0.356 0.046   0.107 0       0.016 0",
    "6  0.469 -0.008  0.353 -0.029  0.145 -0.136  0.064 -0.167",
    "7  0.483 -0.025  0.403 -0.103  0.315 -0.335  0.272 -0.411",
    "8  0.5 -0.029    0.49 -0.137   0.685 -0.335  0.728 -0.411",
    "9  0.524 -0.022  0.59 -0.115   0.851 -0.132  0.932 -0.163",
    "10 - -           - -           - -           0.956 -0.067",
};

// Rows "k | Gk" of the base ring; G(27 - k) mirrors Gk for k = 1 to 13.
const char* const baseRows[] = {
    "0 0.956 0",      "1 0.949 0.1",    "2 0.913 0.2",    "3 0.836 0.313",  "4 0.756 0.382",
    "5 0.647 0.433",  "6 0.556 0.454",  "7 0.451 0.454",  "8 0.331 0.425",  "9 0.236 0.371",
    "10 0.167 0.309", "11 0.087 0.193", "12 0.062 0.131", "13 0.047 0.047",
};

std::map<std::string, MeshPoint> buildPoints()
{
    std::map<std::string, MeshPoint> points;
    points["P"] = {0.5f, 0.0f, 0.495f};
    // Ring pairs share a column: A and B, C and D.
    const struct {
        int column;
        const char* ring;
        float z;
    } rings[] = {{0, "A", 0.495f}, {0, "B", 0.48f},  {1, "C", 0.475f},
                 {1, "D", 0.47f},  {2, "E", 0.349f}, {3, "F", 0.185f}};
    for (const char* row : ringRows) {
        std::vector<std::string> cells = words(row);
        for (const auto& ring : rings) {
            // Cell 0 is the index and each column takes two cells after it, so column 1 reads
            // cells 3 and 4. Row 0 thus gives C0 and D0 the same x 0.647 and y -0.029, at z 0.475
            // and 0.47.
            const std::string& x = cells[1 + 2 * static_cast<std::size_t>(ring.column)];
            const std::string& y = cells[2 + 2 * static_cast<std::size_t>(ring.column)];
            // A "-" adds no point at all. Row 10 therefore gives F10 alone, and asking for A10
            // fails instead of finding a point at the origin.
            if (x != "-")
                points[ring.ring + cells[0]] = {decimal(x), decimal(y), ring.z};
        }
    }
    for (const char* row : baseRows) {
        std::vector<std::string> cells = words(row);
        int k = std::atoi(cells[0].c_str());
        points["G" + cells[0]] = {decimal(cells[1]), decimal(cells[2]), 0.0f};
        // Mirroring flips y only: k = 1 adds G26 at (0.949, -0.1) and k = 13 adds G14 at (0.047,
        // -0.047). G0 lies on the axis and has no partner; mirroring it would add a G27 that no
        // primitive uses.
        if (k > 0)
            points["G" + std::to_string(27 - k)] = {decimal(cells[1]), -decimal(cells[2]), 0.0f};
    }
    return points;
}

std::vector<Call> primitiveCalls(const Primitive& primitive)
{
    std::vector<Call> calls{{"glBegin", {double(primitive.mode)}}};
    for (const std::string& label : primitive.labels) {
        // at() throws on a label the tables do not define, so a mistyped label cannot pass as a
        // vertex.
        const MeshPoint& p = meshPoints().at(label);
        calls.push_back({"glVertex3f", {p.x, p.y, p.z}});
    }
    calls.push_back({"glEnd", {}});
    return calls;
}

void append(std::vector<Call>& to, const std::vector<Call>& calls)
{
    to.insert(to.end(), calls.begin(), calls.end());
}

}  // namespace

// Built on the first call and kept until the program ends, so references to the map and its points
// stay valid.
const std::map<std::string, MeshPoint>& meshPoints()
{
    static const std::map<std::string, MeshPoint> points = buildPoints();
    return points;
}

const std::vector<Primitive>& meshPrimitives()
{
    // The order is fixed, because the section functions pick primitives by position. Strips that
    // go round a ring repeat their first labels to close it: the tip wall's 22 labels make 10
    // quads, the last from A9 B9 to A0 B0. Where a label string is split over lines, the first
    // piece needs its trailing space, or two labels would run together.
    static const std::vector<Primitive> primitives{
        {"tip cap", GL_TRIANGLE_FAN, words("P A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A0")},
        {"tip wall", GL_QUAD_STRIP,
         words("A0 B0 A1 B1 A2 B2 A3 B3 A4 B4 A5 B5 A6 B6 A7 B7 A8 B8 A9 B9 A0 B0")},
        {"collar", GL_QUAD_STRIP,
         words("C0 B0 C1 B1 C2 B2 C3 B3 C4 B4 C5 B5 C6 B6 C7 B7 C8 B8 C9 B9 C0 B0")},
        {"upper band", GL_TRIANGLE_STRIP,
         words("E0 D1 E1 D2 E2 D3 E3 D4 E4 D5 E5 D6 E6 D7 E7 D8 E8 D9 E9 D0 E0 D1")},
        {"middle band", GL_QUAD_STRIP,
         words("E0 F0 E1 F1 E2 F2 E3 F3 E4 F4 E5 F5 E6 F6 E7 F7 E8 F8 E9 F9 E0 F10 E0 F0")},
        {"skirt", GL_TRIANGLE_STRIP,
         words("F0 G0 G1 G2 F0 F1 G2 F2 G3 G4 F2 G5 F3 G6 G7 F3 G8 G9 F3 F4 G9 G10 F4 G11 "
               "F5 G12 G13 F5 G14 G15 F5 G16 F6 G17 G18 F6 F7 G18 G19 F7 G20 G21 F7 F8 G21 "
               "G22 F8 G23 G24 F8 F9 G24 G25 F9 F10 G25 G26 F10 G0 F0")},
    };
    return primitives;
}

std::vector<Call> sectionOneCalls()
{
    const std::vector<Primitive>& p = meshPrimitives();
    std::vector<Call> calls{{"glColor3f", {0.91f, 0.68f, 0.63f}}};
    append(calls, primitiveCalls(p[0]));
    // GL keeps the current colour until it is set again, so this one covers both the tip wall and
    // the collar. The two colours repeat the oracle's tipCap and tipWall and have to change
    // together with them.
    calls.push_back({"glColor3f", {0.92f, 0.7f, 0.65f}});
    append(calls, primitiveCalls(p[1]));
    append(calls, primitiveCalls(p[2]));
    return calls;
}

std::vector<Call> sectionTwoCalls()
{
    std::vector<Call> calls;
    // Primitives 3 to 5 are the upper band, the middle band and the skirt. No colour call is
    // expected before them, so they take whatever colour is current.
    for (std::size_t i = 3; i < 6; ++i)
        append(calls, primitiveCalls(meshPrimitives()[i]));
    return calls;
}
