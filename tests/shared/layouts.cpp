// SPDX-License-Identifier: MIT
// The layouts' table, one row a layout, and the one runner of it.
#include "shared/layouts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

// A key's line with the pointer where runCases() puts it; with Shift or
// Caps Lock, the modifier's line after it.
std::string key(char c) { return oracle::keyLine(c, 120, 45); }
std::string shifted(char c) { return key(c) + oracle::modifierLines[0]; }

// The keys each layout is given, by their places (XKB key names): a place
// alone is tapped, "+PLACE" pressed and "-PLACE" released; a keysym (in
// lower case) is typed on a spare key given it, as xdotool types a
// character the layout lacks. A difference of a sequence is the same under
// every layout.
struct Sequence {
    const char* name;
    const char* keys;
    std::vector<Difference> differs = {};
};

const std::vector<Sequence>& sequences()
{
    static const std::vector<Sequence> table = {
        {"the A, B and E keys", "AC01 AB05 AD03"},
        {"AE02, AC10, AE10, then AE02 with Shift", "AE02 AC10 AE10 +LFSH AE02 -LFSH"},
        {"Caps Lock on: the A, B and AE02 keys", "CAPS AC01 AB05 AE02 CAPS"},
        {"the keypad's decimal and 7, with Num Lock off and on", "KPDL KP7 NMLK KPDL KP7 NMLK"},
        // None of the layouts has ñ on a key of its own.
        {"ñ on a key the layout lacks",
         "ntilde",
         {{{Platform::Chromium},
           "",
           "Chromium does not take in a key given a keysym while it runs, as xdotool gives "
           "one: it reports a NUL key, for which the page echoes nothing"}}},
    };
    return table;
}

// A layout: what each sequence gives on the Linux build, where a page does
// the same but as named; then its dead keys, each followed by the E key,
// natively and on a page.
struct Expected {
    std::string echo;
    std::vector<Difference> differs = {};
};

struct LayoutRow {
    const char* name;
    const char* layout;
    const char* variant;
    std::vector<Expected> echo;  // one for each sequence, in their order
    const char* deadKeys;
    std::string deadEcho;
    std::string deadEchoOnAPage;
};

const std::string b = oracle::liftedLine('b');
const std::string home = oracle::lineOf("Home");

const std::vector<LayoutRow>& layoutRows()
{
    // clang-format off
    static const std::vector<LayoutRow> rows = {
        {"de", "de", "",
         {{key('a') + b + key('e')},
          {key('2') + key('\xf6') + key('0') + shifted('"')},  // ö
          {shifted('A') + shifted('B') + shifted('2')},
          {home + key(',') + key('7')},
          {key('\xf1')}},  // ñ
         "TLDE AD03 AE12 AD03 +LFSH AE12 -LFSH AD03",
         key('^') + key('e') + key('\xb4') + key('e') + shifted('`') + key('e'),  // ´
         key('e') + key('e') + key('e')},
        {"fr", "fr", "",
         {{key('q') + b + key('e')},
          {key('\xe9') + key('m') + key('\xe0') + shifted('2')},  // é, à
          {shifted('Q') + shifted('B') + shifted('\xc9'),  // É
           {{{Platform::Chromium}, shifted('Q') + shifted('B') + shifted('\xe9'),
             "Chromium's key value for the key of é with Caps Lock on is é"}}},
          {home + key('.') + key('7')},
          {key('\xf1')}},
         "AD11 AD03 +LFSH AD11 -LFSH AD03",
         key('^') + key('e') + shifted('\xa8') + key('e'),  // ¨
         key('e') + key('e')},
        {"us intl", "us", "intl",
         {{key('a') + b + key('e')},
          {key('2') + key(';') + key('0') + shifted('@')},
          {shifted('A') + shifted('B') + shifted('2')},
          {home + key('.') + key('7')},
          {key('\xf1')}},
         "AC11 AD03 +LFSH AC11 -LFSH AD03 TLDE AD03 +LFSH TLDE -LFSH AD03 +LFSH AE06 -LFSH AD03",
         key('\xb4') + key('e') + shifted('\xa8') + key('e') + key('`') + key('e') +
             shifted('~') + key('e') + shifted('^') + key('e'),
         key('e') + key('e') + key('e') + key('e') + key('e')},
        // Cyrillic letters reach no callback, nor with Shift or Caps Lock:
        // no action letter acts.
        {"ru", "ru", "",
         {{""},
          {key('2') + key('0') + shifted('"')},
          {shifted('2')},
          {home + key(',') + key('7')},
          {key('\xf1')}},
         "", "", ""},
        // ě and ů lie beyond Latin-1 and give nothing, é comes through;
        // the dead caron gives nothing.
        {"cz", "cz", "",
         {{key('a') + b + key('e')},
          {key('\xe9') + shifted('2')},
          {shifted('A') + shifted('B')},
          {home + key('.') + key('7')},
          {key('\xf1')}},
         "AE12 AD03 +LFSH AE12 -LFSH AD03",
         key('\xb4') + key('e') + key('e'),
         key('e') + key('e')},
    };
    // clang-format on
    return rows;
}

// The keys of a sequence, pressed as it says.
void type(ViewerUnderTest& viewer, const std::string& keys)
{
    std::istringstream in(keys);
    for (std::string k; in >> k;) {
        if (k[0] == '+')
            viewer.pressAt(k.c_str() + 1);
        else if (k[0] == '-')
            viewer.releaseAt(k.c_str() + 1);
        else if (std::islower(static_cast<unsigned char>(k[0])))
            viewer.tap(k.c_str());
        else
            viewer.tapAt(k.c_str());
    }
}

Case caseOf(const LayoutRow& row, const std::string& name, const std::string& keys,
            const std::string& echo, std::vector<Difference> differs)
{
    return {std::string(row.name) + ": " + name, [keys](ViewerUnderTest& v) { type(v, keys); },
            echo, std::move(differs)};
}

std::vector<Case> casesOf(const LayoutRow& row)
{
    std::vector<Case> cases;
    for (std::size_t i = 0; i < sequences().size(); ++i) {
        const Sequence& s = sequences()[i];
        std::vector<Difference> differs = row.echo.at(i).differs;
        differs.insert(differs.end(), s.differs.begin(), s.differs.end());
        cases.push_back(caseOf(row, s.name, s.keys, row.echo.at(i).echo, differs));
    }
    if (*row.deadKeys)
        cases.push_back(caseOf(row, "its dead keys, each followed by the E key", row.deadKeys,
                               row.deadEcho,
                               {{browserEngines(), row.deadEchoOnAPage,
                                 "a browser tells a page that a dead key was pressed, not which "
                                 "accent it has"}}));
    return cases;
}

}  // namespace

void runLayouts(ViewerUnderTest& viewer, KeyBytes bytes)
{
    for (const LayoutRow& row : layoutRows()) {
        if (const std::string why = viewer.setLayout(row.layout, row.variant); !why.empty()) {
            ADD_FAILURE() << row.name << ": " << why;
            return;
        }
        runCases(viewer, casesOf(row), {true, bytes});
    }
    if (const std::string why = viewer.setLayout("us", ""); !why.empty())
        ADD_FAILURE() << "us, again: " << why;
}
