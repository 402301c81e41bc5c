// SPDX-License-Identifier: MIT
// The tests' statement of what the viewer must do (oracle.h).
#include "support/oracle.h"

#include <algorithm>
#include <cstdlib>

namespace oracle {

// The order matters beyond the documents' listing: oracle_table.cpp takes the front entry, 'b',
// for its example of a lifted line.
const std::vector<ColourLetter>& colourLetters()
{
    static const std::vector<ColourLetter> letters = {
        {'b', "mint", {0.71f, 1, 0.89f}},  {'g', "green", {0, 1, 0.3f}},
        {'h', "black", {0, 0, 0}},         {'i', "pink", {1, 0.78f, 0.78f}},
        {'o', "orange", {1, 0.4f, 0.04f}}, {'p', "purple", {0.89f, 0, 1}},
        {'u', "grey", {0.5f, 0.5f, 0.5f}}, {'w', "white", {1, 1, 1}},
        {'y', "yellow", {1, 1, 0}},
    };
    return letters;
}

const ColourLetter& colourLetter(char letter)
{
    // A linear search; the reference returned points into the static table, so it stays valid
    // after the call.
    for (const ColourLetter& c : colourLetters())
        if (c.letter == letter)
            return c;
    std::abort();  // a test asked for a letter that sets no colour
}

std::string actionLetters()
{
    // Starts from the shading letter alone and appends the colour letters in table order; the sort
    // then gives "bghiopsuwy".
    std::string letters(1, shadingLetter);
    for (const ColourLetter& c : colourLetters())
        letters += c.letter;
    std::sort(letters.begin(), letters.end());
    return letters;
}

std::string keyLine(char key, int x, int y)
{
    // The one-character string joins the key as a raw byte, so a Latin-1 key such as 0xf1 stays a
    // single byte here; inUtf8() widens it where needed.
    return "Pressed key : " + std::string(1, key) + " at position : (" + std::to_string(x) + "," +
           std::to_string(y) + ")\n";
}

std::string liftedLine(char letter) { return "`" + std::string(1, letter) + "' key lifted\n"; }

const std::vector<KeyLine>& specialKeyLines()
{
    // Built on first use, which lineOf() relies on: layouts.cpp calls it while initialising a
    // namespace-scope constant, when a global table here might not exist yet.
    static const std::vector<KeyLine> lines = {
        {"F2", "Pressed F2\n"},          {"F3", "Pressed F3\n"},     {"F4", "Pressed F4\n"},
        {"F5", "Pressed F5\n"},          {"F6", "Pressed F6\n"},     {"F7", "Pressed F7\n"},
        {"F8", "Pressed F8\n"},          {"F9", "Pressed F9\n"},     {"F10", "Pressed F10\n"},
        {"F12", "Pressed F12\n"},        {"Left", "Pressed Left\n"}, {"Up", "Pressed Up\n"},
        {"Right", "Pressed Right\n"},    {"Down", "Pressed Down\n"}, {"Prior", "Pressed Page Up\n"},
        {"Next", "Pressed Page Down\n"}, {"Home", "Pressed Home\n"}, {"End", "Pressed END\n"},
    };
    return lines;
}

const std::vector<KeyLine>& namedCharacterKeyLines()
{
    static const std::vector<KeyLine> lines = {{"BackSpace", "Pressed Backspace\n"},
                                               {"Tab", "Pressed Tab\n"},
                                               {"Return", "Pressed Enter\n"},
                                               {"Delete", "Pressed Delete\n"}};
    return lines;
}

std::string lineOf(const std::string& keysym)
{
    // The special keys are searched first, then the named character keys; comparing with a
    // std::string matches the keysym's text, not its pointer.
    for (const auto* table : {&specialKeyLines(), &namedCharacterKeyLines()})
        for (const KeyLine& k : *table)
            if (keysym == k.keysym)
                return k.line;
    std::abort();  // a test asked for a key of neither table
}

std::string inUtf8(const std::string& latin1)
{
    std::string utf8;
    for (const char c : latin1) {
        // Where char is signed, a byte such as 0xf1 is negative and would pass the ASCII test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Two bytes hold any Latin-1 character: the top two bits go in the first, the low six
            // in the second. So 0xf1 (ñ) becomes 0xc3 0xb1.
            utf8 += static_cast<char>(0xc0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return utf8;
}

namespace {

// Mouse positions have a space after the comma, "(12, 34)", unlike the "(120,45)" of keyLine().
// The newline ends the line for its callers.
std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")\n"; }

}  // namespace

std::string rightPressedLine() { return "Right button pressed\n"; }
std::string rightLiftedLine(int x, int y) { return "Right button lifted at " + at(x, y); }
std::string draggedLine(int x, int y) { return "Mouse dragged with left button at " + at(x, y); }
std::string movedLine(int x, int y) { return "Mouse moved at " + at(x, y); }

}  // namespace oracle
