// SPDX-License-Identifier: MIT
// What the viewer must do, stated once for every test: the action letters
// and their colours, the model's colours, the window, the lines it writes.
// The tests' own statement, never read from the viewer's sources, so that a
// wrong value there fails a test instead of moving the test along with it.
#pragma once

#include <string>
#include <vector>

namespace oracle {

// A colour as the viewer gives it to GL, each channel 0 to 1.
struct Colour {
    float r, g, b;
};

// A letter whose release sets the background.
struct ColourLetter {
    char letter;
    const char* name;  // as the documents name the colour
    Colour colour;
};
// In the order the documents list them.
const std::vector<ColourLetter>& colourLetters();
const ColourLetter& colourLetter(char letter);  // one of colourLetters()

// The letter whose release switches flat and smooth shading.
constexpr char shadingLetter = 's';
// The colour letters and the shading letter, in alphabetical order: the
// letters that act on release and say nothing on press.
std::string actionLetters();

// The background at start, the model's fill (the current colour at start
// too) and its outline.
constexpr Colour startBackground{1, 1, 1};
constexpr Colour fill{0.97f, 0.83f, 0.7f};
constexpr Colour outline{0.92f, 0.78f, 0.6f};
// The tip of each copy (section one): its cap and its wall, which face the
// eye while the copy's front is turned that way.
constexpr Colour tipCap{0.91f, 0.68f, 0.63f};
constexpr Colour tipWall{0.92f, 0.7f, 0.65f};

// The window: its title, and its drawing area at start (and after full screen).
constexpr const char* windowTitle = "01~ Pelk Viewer";
constexpr int windowX = 500;
constexpr int windowY = 200;
constexpr int windowWidth = 600;
constexpr int windowHeight = 560;

// The lines written, each with its newline.
std::string keyLine(char key, int x, int y);  // "Pressed key : a at position : (120,45)\n"
std::string liftedLine(char letter);          // "`b' key lifted\n"
constexpr const char* repeatsDisabled = "Repeats disabled\n";  // F1, suppression now on
constexpr const char* repeatsEnabled = "Repeats enabled\n";    // F1, suppression off again
constexpr const char* modifierLines[] = {"Shift Held\n", "Ctrl Held\n", "Alt Held\n"};

// A key that writes one fixed line: its X11 keysym and that line.
struct KeyLine {
    const char* keysym;
    const char* line;
};
// The special keys' lines, F1 and F11 aside: F2 to F10 and F12, the arrows,
// Page Up and Down, Home and End.
const std::vector<KeyLine>& specialKeyLines();
constexpr KeyLine fullScreenKey{"F11", "Pressed F11\n"};
constexpr KeyLine insertWithCtrlAndAlt{"Insert", "Pressed Insert with only Ctrl and Alt\n"};
// The character keys with a name of their own.
const std::vector<KeyLine>& namedCharacterKeyLines();
// The line of a key of those two tables, by its keysym.
std::string lineOf(const std::string& keysym);

// The echo as a console that takes UTF-8 gets it: each byte beyond ASCII,
// a key's Latin-1 character, as the UTF-8 of that character; ASCII as it is.
std::string inUtf8(const std::string& latin1);

// The mouse's lines at a position.
std::string rightPressedLine();  // "Right button pressed\n"
std::string rightLiftedLine(int x, int y);
std::string draggedLine(int x, int y);
std::string movedLine(int x, int y);

}  // namespace oracle
