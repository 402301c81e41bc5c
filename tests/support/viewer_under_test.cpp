// SPDX-License-Identifier: MIT
// What every viewer under test does the same way, written once: the marker
// key that settles the echo, and the polls on the picture and the geometry.
#include "support/viewer_under_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/timing.h"

using timing::pause;
using timing::waitUntil;

// Turns colours, geometry, endings and echo text into readable messages, keeps the one platform
// table, and builds the shared viewer operations from the virtual calls each session supplies.
// Settling taps a marker key through press() and release(), then reads the echo with readUntil()
// up to that key's line. Since readUntil() returns text even when time runs out, success is judged
// by how that text ends. The pixel and geometry waits poll the session's picture and window place.
// Between calls on a viewer, the only state kept here is which marker key comes next.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    if (c.r < 0 || c.g < 0 || c.b < 0)
        return out << "unreadable";
    // Two decimals give back each byte a GL colour of two decimals makes.
    auto unit = [](int byte) {
        char text[8];
        std::snprintf(text, sizeof text, "%.2f", byte / 255.0);
        std::string s = text;
        // The decimal point stops this loop, so a zero before it survives: 0 goes from "0.00" to
        // "0." and then "0", and 128 from "0.50" to "0.5".
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        return s;
    };
    return out << '(' << unit(c.r) << ", " << unit(c.g) << ", " << unit(c.b) << ") as bytes ("
               << c.r << ", " << c.g << ", " << c.b << ')';
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb rgb(double r, double g, double b)
{
    // Rounds to the nearest byte: 0.89 * 255 is 226.95 and gives 227, where a plain conversion to
    // int would cut it to 226.
    return {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
}

std::string show(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
}

std::string show(const Ending& e)
{
    switch (e.kind) {
    case Ending::Exited: return "status " + std::to_string(e.code);
    case Ending::Killed: return "killed by signal " + std::to_string(e.code);
    case Ending::Running: break;
    }
    return "still running";
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // A plain char may be signed, which would make bytes from 0x80 up negative and spoil both
        // the range test and the hex digits. As unsigned, 0xe9 splits into 14 and 9 and is written
        // \xe9.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte >= 0x7f) {
                const char* const hex = "0123456789abcdef";
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string firstDifference(const std::string& expected, const std::string& seen)
{
    std::size_t at = 0;
    while (at < expected.size() && at < seen.size() && expected[at] == seen[at])
        ++at;
    if (at == expected.size() && at == seen.size())
        return {};
    const std::size_t lineStart = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line += expected[i] == '\n';
    const std::string where =
        "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    // Equal texts have already returned, so if `seen` is used up here, `expected` must go on.
    // Excerpts stop at 40 bytes, with dots after the quotes if more follows.
    if (at == seen.size())
        return "seen ends at " + where + ", where " + quoted(expected.substr(at, 40)) +
               (expected.size() - at > 40 ? "..." : "") + " was expected";
    if (at == expected.size())
        return "seen goes on at " + where + " with " + quoted(seen.substr(at, 40)) +
               (seen.size() - at > 40 ? "..." : "");
    return "first difference at " + where + ": expected " + quoted(expected.substr(at, 1)) +
           ", seen " + quoted(seen.substr(at, 1));
}

std::string expectedSeen(const std::string& expected, const std::string& seen)
{
    const std::string difference = firstDifference(expected, seen);
    return "expected " + quoted(expected) + ", seen " + quoted(seen) +
           (difference.empty() ? "" : "; " + difference);
}

const std::vector<PlatformRow>& platforms()
{
    // Built on the first call and constant from then on, so the references and pointers into it
    // that rowOf() and platformByOption() hand out stay valid after they return.
    static const std::vector<PlatformRow> rows = {
        {Platform::Linux, "linux", "Linux", false},
        {Platform::Arm64, "arm64", "arm64 under qemu", false},
        {Platform::Windows, "windows", "Windows", false},
        {Platform::Chromium, "chromium", "Chromium", true},
        {Platform::Firefox, "firefox", "Firefox", true},
        {Platform::WebKit, "webkit", "WebKit", true},
    };
    return rows;
}

const PlatformRow& rowOf(Platform p)
{
    for (const PlatformRow& row : platforms())
        if (row.platform == p)
            return row;
    std::abort();  // every enumerator has its row
}

const char* platformName(Platform p) { return rowOf(p).name; }

bool isBrowser(Platform p) { return rowOf(p).browser; }

const std::vector<Platform>& browserEngines()
{
    static const std::vector<Platform> engines = [] {
        std::vector<Platform> browsers;
        for (const PlatformRow& row : platforms())
            if (row.browser)
                browsers.push_back(row.platform);
        return browsers;
    }();
    return engines;
}

const PlatformRow* platformByOption(const std::string& option, bool browser)
{
    // Both must match: "firefox" asked for with `browser` false gives null, although the table has
    // such a row.
    for (const PlatformRow& row : platforms())
        if (row.browser == browser && option == row.option)
            return &row;
    return nullptr;
}

std::string platformOptions(bool browser)
{
    std::vector<const char*> options;
    for (const PlatformRow& row : platforms())
        if (row.browser == browser)
            options.push_back(row.option);
    std::string list;
    // The last option gets " or ", those between a comma, the first nothing. With three browsers,
    // i = 1 takes ", " and i = 2 takes " or ", giving "chromium, firefox or webkit".
    for (std::size_t i = 0; i < options.size(); ++i)
        list += (i == 0 ? "" : i + 1 < options.size() ? ", " : " or ") + std::string(options[i]);
    return list;
}

void ViewerUnderTest::tap(const char* keysym)
{
    press(keysym);
    // The toolkit takes a release and a press less than a millisecond apart
    // for an auto-repeat.
    pause(5);
    release(keysym);
    // Keeps this release apart from the press of a tap that follows at once.
    pause(5);
}

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool ViewerUnderTest::waitForOutput(const std::string& text, int timeoutMs)
{
    // After a timeout the text ends in readUntil()'s note instead of `text`, so the ending tells
    // the two outcomes apart.
    return endsWith(readUntil(text, timeoutMs), text);
}

std::string ViewerUnderTest::settle(int timeoutMs)
{
    // Two marker keys in turn: a tap of the same key straight after the last
    // one could be taken for an auto-repeat (and dropped while repeats are
    // suppressed) if the viewer handles the first release late.
    const char* key = markerKey_ ? "z" : "x";
    // Switched before the echo is read, so the keys alternate z, x, z even when a marker's echo
    // never comes.
    markerKey_ = !markerKey_;
    tap(key);
    return echoBeforeMarker(std::string("Pressed key : ") + key + " at position : (", timeoutMs);
}

std::string ViewerUnderTest::settleAtSpace(int timeoutMs)
{
    tapAt("SPCE");
    // The echo shows the character itself, so the key's own space stands between the two that
    // surround it: three in a row.
    return echoBeforeMarker("Pressed key :   at position : (", timeoutMs);
}

std::string ViewerUnderTest::echoBeforeMarker(const std::string& markerLine, int timeoutMs)
{
    // The window may have moved since the pointer did, so any position.
    std::string read = readUntil(markerLine, timeoutMs);
    // The text read so far is kept in the result, so a failed check shows what did arrive.
    if (!endsWith(read, markerLine))
        return read + "[no echo of the marker " + quoted(markerLine) + "]";
    // Takes the marker's coordinates and line break out of the echo too; otherwise the next read
    // would begin in the middle of this line.
    const std::string rest = readUntil(")\n", timeoutMs);
    if (!endsWith(rest, ")\n"))
        return read + rest;
    return read.substr(0, read.size() - markerLine.size());
}

std::string ViewerUnderTest::setLayout(const std::string&, const std::string&)
{
    // A non-empty answer means the layout was not set, so a session that does not override this
    // reports that it cannot.
    return "this viewer's input comes through no X keyboard, which has a layout";
}

// With this and releaseAt() left as they are, tapAt() only pauses and sends no input, so
// settleAtSpace() needs a session that overrides both.
void ViewerUnderTest::pressAt(const char*) {}

void ViewerUnderTest::releaseAt(const char*) {}

void ViewerUnderTest::tapAt(const char* place)
{
    pressAt(place);
    pause(5);
    releaseAt(place);
    pause(5);
}

Rgb ViewerUnderTest::pixel(int x, int y) { return pixels(x, y, 1, 1).at(0); }

bool ViewerUnderTest::waitForPixel(int x, int y, const Rgb& expected, int timeoutMs)
{
    // A viewer that failed shows nothing more.
    bool seen = false;
    waitUntil(
        [&] {
            // A failure also ends the wait, so waitUntil()'s own result would not prove a match;
            // `seen` records that alone. The pixel is compared before failure() is asked, so a
            // match in the last picture still counts.
            seen = near(pixel(x, y), expected, 3 + channelSlack());
            return seen || !failure().empty();
        },
        timeoutMs, 10);
    return seen;
}

int ViewerUnderTest::count(const Rgb& colour)
{
    const Geometry g = geometry();
    int n = 0;
    // The whole area is fetched in one call rather than pixel by pixel. It starts at 0, 0 because
    // pixels() counts from the drawing area's corner, not the screen's.
    for (const Rgb& c : pixels(0, 0, g.width, g.height))
        n += near(c, colour, 2 + channelSlack());
    return n;
}

bool ViewerUnderTest::waitForGeometry(const Geometry& expected, int timeoutMs)
{
    // Position and size must all match in the same reading.
    return waitUntil([&] { return geometry() == expected; }, timeoutMs);
}
