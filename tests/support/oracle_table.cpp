// SPDX-License-Identifier: MIT
// Prints the oracle's facts as the documents state them, one a line, tab
// between the fields, for the test that holds the documents' key tables to
// them (key_tables_test.py):
//   colour LETTER NAME R G B     a letter whose release sets the background
//   shading LETTER               the letter that switches the shading
//   action LETTERS               the letters that act on release
//   line KIND TEXT               a line the viewer writes (at the documents'
//                                example positions), KIND what writes it
#include <cstdio>

#include "support/oracle.h"

namespace {

void line(const char* kind, const std::string& text)
{
    // Without its newline, as a document shows it.
    std::printf("line\t%s\t%s\n", kind, text.substr(0, text.size() - 1).c_str());
}

}  // namespace

int main()
{
    using namespace oracle;
    for (const ColourLetter& c : colourLetters())
        std::printf("colour\t%c\t%s\t%g\t%g\t%g\n", c.letter, c.name, double(c.colour.r),
                    double(c.colour.g), double(c.colour.b));
    std::printf("shading\t%c\n", shadingLetter);
    std::printf("action\t%s\n", actionLetters().c_str());
    line("lifted", liftedLine(colourLetters().front().letter));
    line("lifted", liftedLine(shadingLetter));
    line("f1", repeatsDisabled);
    line("f1", repeatsEnabled);
    line("key", keyLine('a', 120, 45));
    for (const char* m : modifierLines)
        line("modifier", m);
    line("mouse", rightPressedLine());
    line("mouse", rightLiftedLine(12, 34));
    line("mouse", draggedLine(12, 34));
    line("mouse", movedLine(12, 34));
    line("f11", fullScreenKey.line);
    line("insert", insertWithCtrlAndAlt.line);
    for (const KeyLine& k : specialKeyLines())
        line("special", k.line);
    for (const KeyLine& k : namedCharacterKeyLines())
        line("named", k.line);
    return 0;
}
