// SPDX-License-Identifier: MIT
// The mesh as its description gives it, in the description's own form:
// ring tables of (x, y) by index and primitives as strings of labels. The
// tests compare what the viewer sends with what these tables spell out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "calls.h"

struct MeshPoint {
    float x, y, z;
};

struct Primitive {
    const char* surface;
    unsigned mode;  // GL_TRIANGLE_FAN, ...
    std::vector<std::string> labels;
};

// Every labelled point: P, A0 to A9, ..., G0 to G26.
const std::map<std::string, MeshPoint>& meshPoints();

// The six primitives in the order they are sent.
const std::vector<Primitive>& meshPrimitives();

// The calls one section sends: colours (section one only), then each of its
// primitives as glBegin, glVertex3f per label, glEnd.
std::vector<Call> sectionOneCalls();
std::vector<Call> sectionTwoCalls();
