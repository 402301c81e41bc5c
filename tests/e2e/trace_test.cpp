// SPDX-License-Identifier: MIT
// The GL calls that the real viewer makes, traced with apitrace on their
// way to the driver and compared call by call with what they must be.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "shared/checks.h"
#include "support/calls.h"
#include "support/mesh_tables.h"
#include "support/oracle.h"
#include "support/timing.h"
#include "support/viewer_session.h"

namespace {

// --- reading a dump -------------------------------------------------------

// clang-format off
const std::map<std::string, double> enums{
    {"GL_PROJECTION", GL_PROJECTION},       {"GL_MODELVIEW", GL_MODELVIEW},
    {"GL_TRIANGLE_FAN", GL_TRIANGLE_FAN},   {"GL_TRIANGLE_STRIP", GL_TRIANGLE_STRIP},
    {"GL_QUAD_STRIP", GL_QUAD_STRIP},       {"GL_FRONT_AND_BACK", GL_FRONT_AND_BACK},
    {"GL_FRONT", GL_FRONT},                 {"GL_BACK", GL_BACK},
    {"GL_LINE", GL_LINE},                   {"GL_FILL", GL_FILL},
    {"GL_FLAT", GL_FLAT},                   {"GL_SMOOTH", GL_SMOOTH},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST},       {"GL_LEQUAL", GL_LEQUAL},
    {"GL_COLOR_BUFFER_BIT", GL_COLOR_BUFFER_BIT}, {"GL_DEPTH_BUFFER_BIT", GL_DEPTH_BUFFER_BIT},
};
// clang-format on

// Single-precision entry points: their arguments are compared as floats.
bool takesFloats(const std::string& name) { return name.back() == 'f' || name == "glClearColor"; }

double value(const std::string& text, bool asFloat)
{
    double sum = 0;  // a bit mask is a sum of its named bits
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '|');) {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        auto e = enums.find(part);
        if (e != enums.end())
            sum += e->second;
        else if (asFloat)
            sum += double(std::strtof(part.c_str(), nullptr));
        else
            sum += std::strtod(part.c_str(), nullptr);
    }
    return sum;
}

// One line of `apitrace dump`: "N name(arg = value, ...) = result".
// GLX calls and apitrace's own "fake" calls are not the viewer's.
bool parse(const std::string& line, Call& call)
{
    std::size_t space = line.find(' '), open = line.find('(');
    if (space == std::string::npos || open == std::string::npos || open < space)
        return false;
    call.name = line.substr(space + 1, open - space - 1);
    if (call.name.rfind("gl", 0) != 0 || call.name.rfind("glX", 0) == 0 ||
        line.find("// fake") != std::string::npos)
        return false;
    call.args.clear();
    bool asFloat = takesFloats(call.name);
    int depth = 0;
    std::string current;
    auto flush = [&] {
        std::size_t eq = current.find(" = ");
        std::string v = eq == std::string::npos ? current : current.substr(eq + 3);
        v.erase(0, v.find_first_not_of(" {"));
        if (!v.empty())
            call.args.push_back(value(v, asFloat));
        current.clear();
    };
    for (std::size_t i = open + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '(' || c == '{')
            ++depth;
        if (c == '}')
            --depth;
        if (c == ')' && depth == 0) {
            flush();
            break;
        }
        if (c == ')')
            --depth;
        if (c == ',' && depth <= 1) {
            flush();
            continue;
        }
        if (c != '}')
            current += c;
    }
    return true;
}

// --- what the calls must be -----------------------------------------------

// gluPerspective reaches the driver as the matrix it multiplies by.
Call perspective(double aspect)
{
    const double f = 1 / std::tan(45.0 / 2 * M_PI / 180);
    return {"glMultMatrixd",
            {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -101.0 / 99, -1, 0, 0, -200.0 / 99, 0}};
}

// A colour as the viewer sends it: glColor3f, or glClearColor with alpha 0.
Call colourCall(const char* name, const oracle::Colour& c, bool alpha = false)
{
    Call call{name, {c.r, c.g, c.b}};
    if (alpha)
        call.args.push_back(0);
    return call;
}

std::vector<Call> resizeCalls(int w, int h)
{
    return {{"glMatrixMode", {GL_PROJECTION}},
            {"glLoadIdentity", {}},
            {"glViewport", {0, 0, double(w), double(h)}},
            perspective(double(w) / double(h)),
            {"glMatrixMode", {GL_MODELVIEW}},
            {"glLoadIdentity", {}}};
}

std::vector<Call> initCalls()
{
    using namespace oracle;
    std::vector<Call> calls{colourCall("glClearColor", startBackground, true),
                            colourCall("glColor3f", fill)};
    for (const Call& c : resizeCalls(windowWidth, windowHeight))
        calls.push_back(c);
    calls.insert(calls.end(), {{"glShadeModel", {GL_FLAT}},
                               {"glEnable", {GL_DEPTH_TEST}},
                               {"glDepthFunc", {GL_LEQUAL}},
                               {"glClearDepth", {1}}});
    return calls;
}

std::vector<Call> frameCalls(float angle)
{
    std::vector<Call> one = sectionOneCalls(), two = sectionTwoCalls();
    const Call fill = colourCall("glColor3f", oracle::fill);
    const Call outline = colourCall("glColor3f", oracle::outline);
    const Call lines{"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}};
    const Call filled{"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}};
    std::vector<Call> frame{
        {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
        {"glLoadIdentity", {}},
        // gluLookAt from (0, 0, 1.5) to the origin, up along y.
        {"glMultMatrixf", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"glTranslated", {0, 0, -1.5}},
        {"glTranslatef", {0.0f, 0.15f, 0.175f}},
        {"glScalef", {0.25f, 0.25f, 0.25f}},
        {"glRotatef", {angle, 0, 1, 0}},
    };
    for (const auto& part : {one,
                             {fill},
                             two,
                             {outline, lines},
                             two,
                             {{"glTranslatef", {-1, 0, 0}}, filled},
                             one,
                             {fill},
                             two,
                             {outline, lines},
                             two,
                             {filled}})
        frame.insert(frame.end(), part.begin(), part.end());
    // The swap of a single-buffered window is the toolkit's flush; then
    // the viewer's own.
    frame.push_back({"glFlush", {}});
    frame.push_back({"glFlush", {}});
    return frame;
}

float nextAngle(float a)
{
    a = static_cast<float>(a + 0.18);
    return a >= 360.0f ? a - 360.0f : a;
}

// The dump gives single-precision values to seven significant digits and
// double-precision ones in full.
bool same(const Call& x, const Call& y)
{
    if (x.name != y.name || x.args.size() != y.args.size())
        return false;
    const double tolerance = takesFloats(y.name) ? 1e-6 : 1e-12;
    for (std::size_t k = 0; k < y.args.size(); ++k)
        if (std::fabs(x.args[k] - y.args[k]) > tolerance * std::max(1.0, std::fabs(y.args[k])))
            return false;
    return true;
}

// Where calls from `at` on first part from `expected`; expected.size() if never.
std::size_t firstDifference(const std::vector<Call>& calls, std::size_t at,
                            const std::vector<Call>& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (at + i >= calls.size() || !same(calls[at + i], expected[i]))
            return i;
    return expected.size();
}

bool matchesAt(const std::vector<Call>& calls, std::size_t at, const std::vector<Call>& expected)
{
    return firstDifference(calls, at, expected) == expected.size();
}

std::string show(const std::vector<Call>& calls, std::size_t at, std::size_t n)
{
    std::ostringstream out;
    for (std::size_t i = at; i < std::min(calls.size(), at + n); ++i)
        out << "\n  " << i << ": " << calls[i];
    return out.str();
}

long fileSize(const std::string& path)
{
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? long(s.st_size) : 0;
}

// Lets the traced viewer run until its trace has grown by some bytes.
void runFor(const std::string& trace, long bytes)
{
    const long target = fileSize(trace) + bytes;
    timing::waitUntil([&] { return fileSize(trace) >= target; }, 60000);
}

// The real viewer traced from its start to Escape, its dump read back, and
// the calls checked in their order: before init, init and the first
// resize, then the frames with only what the keys cause between them.
class Trace : public ::testing::Test {
protected:
    void TearDown() override
    {
        std::remove(trace.c_str());
        std::remove(dump.c_str());
        rmdir(dir.c_str());
    }

    // Under apitrace: some 200 frames, then a colour letter, the shading
    // letter and F11 twice, each followed by some frames, then Escape.
    void traceTheViewer()
    {
        ViewerSession viewer(
            SessionOptions().withWrapper({"apitrace", "trace", "--output", trace}));
        ASSERT_EQ(viewer.failure(), "");
        screen = viewer.screen();
        viewer.focus();
        viewer.pointer(10, 10);
        viewer.settle();
        runFor(trace, 1'000'000);

        for (const char letter : {colour.letter, oracle::shadingLetter}) {
            viewer.tap(std::string(1, letter).c_str());
            EXPECT_EQ(viewer.settle(), oracle::liftedLine(letter));
            runFor(trace, 50'000);
        }
        viewer.tap(oracle::fullScreenKey.keysym);
        EXPECT_EQ(viewer.settle(), oracle::fullScreenKey.line);
        // Its size; without a window manager the window keeps its origin.
        Geometry full{};
        timing::waitUntil(
            [&] {
                full = viewer.geometry();
                return full.width == screen.width;
            },
            5000, 10);
        EXPECT_EQ(full.width, screen.width);
        EXPECT_EQ(full.height, screen.height);
        runFor(trace, 50'000);
        viewer.focus();
        viewer.tap(oracle::fullScreenKey.keysym);
        EXPECT_EQ(viewer.settle(), oracle::fullScreenKey.line);
        EXPECT_TRUE(viewer.waitForGeometry(
            {oracle::windowX, oracle::windowY, oracle::windowWidth, oracle::windowHeight}));
        runFor(trace, 50'000);
        viewer.focus();
        viewer.tap("Escape");
        ASSERT_TRUE(endsWithStatusZero(viewer, 30000));
    }

    void readDump()
    {
        const std::string command = "apitrace dump --color=never '" + trace + "' > '" + dump + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dump);
        Call call;
        for (std::string line; std::getline(in, line);)
            if (parse(line, call))
                calls.push_back(call);
        ASSERT_FALSE(calls.empty());
    }

    // Before init, only the toolkit choosing the front buffer to draw in and
    // read from, as it does for a single-buffered window; then init and the
    // first resize.
    void checkTheStart()
    {
        while (at < calls.size() && calls[at].name != "glClearColor") {
            EXPECT_TRUE(calls[at] == (Call{"glDrawBuffer", {GL_FRONT}}) ||
                        calls[at] == (Call{"glReadBuffer", {GL_FRONT}}))
                << "before init: " << calls[at];
            ++at;
        }
        ASSERT_TRUE(matchesAt(calls, at, initCalls())) << "init:" << show(calls, at, 12);
        at += initCalls().size();
        const std::vector<Call> resize = resizeCalls(oracle::windowWidth, oracle::windowHeight);
        ASSERT_TRUE(matchesAt(calls, at, resize)) << "first resize:" << show(calls, at, 6);
        at += resize.size();
    }

    // Frames, each a glClear onwards, call by call; what comes between them
    // is kept for checkBetweenFrames().
    void checkTheFrames()
    {
        float angle = 0;
        while (at < calls.size()) {
            if (calls[at].name != "glClear") {
                between.push_back(calls[at++]);
                continue;
            }
            if (frames == 0) {
                // Idle may run before the first frame is shown: find its turn.
                const float sent = calls.size() > at + 6 && !calls[at + 6].args.empty()
                                       ? float(calls[at + 6].args[0])
                                       : -1;
                for (int i = 0; i < 100000 && std::fabs(angle - sent) > 1e-4f; ++i)
                    angle = nextAngle(angle);
            }
            const std::vector<Call> frame = frameCalls(angle);
            const std::size_t differs = firstDifference(calls, at, frame);
            ASSERT_EQ(differs, frame.size())
                << "frame " << frames << ", call " << differs << " of the frame: expected "
                << frame[std::min(differs, frame.size() - 1)]
                << ", observed:" << show(calls, at + differs, 3);
            at += frame.size();
            ++frames;
            angle = nextAngle(angle);
        }
        EXPECT_GE(frames, 100);
    }

    // Between the frames only what the keys cause: the colour letter's clear
    // colour, smooth shading, and the resizes to full screen and back.
    void checkBetweenFrames()
    {
        std::vector<Call> expected{colourCall("glClearColor", colour.colour, true),
                                   {"glShadeModel", {GL_SMOOTH}}};
        for (const auto& part : {resizeCalls(screen.width, screen.height),
                                 resizeCalls(oracle::windowWidth, oracle::windowHeight)})
            expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_TRUE(matchesAt(between, 0, expected) && between.size() == expected.size())
            << "between frames:" << show(between, 0, 20);
    }

    std::string dir = [] {
        char name[] = "/tmp/pelk-trace-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    std::string trace = dir + "/viewer.trace", dump = dir + "/viewer.dump";
    const oracle::ColourLetter& colour = oracle::colourLetters().front();
    Geometry screen{};
    std::vector<Call> calls, between;
    std::size_t at = 0;
    int frames = 0;
};

TEST_F(Trace, EveryCallFromStartToEscapeIsTheViewersOwn)
{
    ASSERT_NO_FATAL_FAILURE(traceTheViewer());
    ASSERT_NO_FATAL_FAILURE(readDump());
    ASSERT_NO_FATAL_FAILURE(checkTheStart());
    ASSERT_NO_FATAL_FAILURE(checkTheFrames());
    checkBetweenFrames();
    std::cout << frames << " frames checked, call by call\n";
}

}  // namespace
