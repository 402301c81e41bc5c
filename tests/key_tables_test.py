#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The key tables of the documents agree with the tests' oracle: the colour
# letters in its order with its colour names (and values, where a document
# gives them), the shading letter, the letters silent on press, and the lines
# each document names. The oracle's facts come from ORACLE_TABLE, the program
# that prints them (tests/support/oracle_table.cpp).
# Usage: key_tables_test.py ORACLE_TABLE SOURCE_DIR
import re
import shlex
import subprocess
import sys
from pathlib import Path

from tree_check import report

# The lines each document must name, by what writes them (the oracle
# table's kinds). F3 to F9 may stand as the range "F2 to F10".
FULL = {"lifted", "f1", "key", "modifier", "mouse", "f11", "insert", "special", "named"}
NAMED = {
    "docs/usage.md": FULL,
    "docs/pelk-viewer.1": FULL,
    "README.md": {"lifted", "f1", "key", "f11"},
    "data/windows/README.txt": {"lifted", "f1", "key", "modifier", "mouse"},
}

# Where the other documents list the colour letters with their colours, and
# the shading letter (SHADING standing for it), and what each place is.
LISTED = [
    ("README.md", r"^\| release of ([a-z, ]+) \| background ([a-z, ]+) \|",
     r"^\| release of SHADING \| switches flat and smooth shading \|", ("row", "row")),
    ("docs/pelk-viewer.1",
     r"^([a-z, ]+) \(on release\)\nset the background to ([a-z, \n]+?),? and write",
     r"^SHADING \(on release\)\nswitches between flat shading", ("paragraph", "paragraph")),
    ("data/windows/README.txt",
     r"^    ([a-z ]+?) {2,}on release: the background turns ([a-z, \n]+?),? and it writes",
     r"^    SHADING {2,}on release: flat or smooth shading", ("lines", "line")),
]
# Where they list the letters that write nothing when pressed.
SILENT = {
    "docs/usage.md": (r"^\| press of ([a-z, ]+) \| nothing \|", "row"),
    "docs/pelk-viewer.1": (r"^([a-z, ]+) \(on press\)\nwrite nothing", "paragraph"),
}


def read_oracle(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    oracle = {"colours": [], "lines": []}
    for row in out.splitlines():
        kind, *fields = row.split("\t")
        if kind == "colour":
            letter, name, *rgb = fields
            oracle["colours"].append((letter, name, tuple(float(v) for v in rgb)))
        elif kind == "shading":
            oracle["shading"] = fields[0]
        elif kind == "action":
            oracle["action"] = fields[0]
        elif kind == "line":
            oracle["lines"].append(tuple(fields))
    return oracle


def man_text(source):
    """The manual page's words as it shows them, a line each, without roff."""
    escapes = {r"\(lq": "“", r"\(rq": "”", r"\(ga": "`", r"\(aq": "'", r"\-": "-",
               r"\fR": "", r"\fP": "", r"\fB": "", r"\fI": "", r"\e": "\\"}
    lines = []
    for line in source.splitlines():
        for escape, char in escapes.items():
            line = line.replace(escape, char)
        if re.match(r"\.(B|I|BR|RB|IR|RI|BI|IB) ", line):
            macro, rest = line.split(" ", 1)
            words = shlex.split(rest)
            lines.append((" " if macro in (".B", ".I") else "").join(words))
        elif not line.startswith("."):
            lines.append(line)
    return "\n".join(lines)


def letters_of(listed):
    """"b, g and h", "b g h" or "b, g, h": the letters."""
    return re.findall(r"\b[a-z]\b", listed)


def names_of(listed):
    return [w for w in re.split(r",\s*|\s+or\s+|\s+and\s+|\s+", listed.strip()) if w]


def main():
    oracle = read_oracle(sys.argv[1])
    root = Path(sys.argv[2])
    letters = [c[0] for c in oracle["colours"]]
    names = [c[1] for c in oracle["colours"]]
    problems = []

    def expect(document, what, seen, expected):
        if seen != expected:
            problems.append(f"{document}: {what}: expected {expected}, seen {seen}")

    def found(document, text, pattern, what):
        match = re.search(pattern, text, re.M | re.S)
        if not match:
            problems.append(f"{document}: no {what} (looked for /{pattern}/)")
        return match

    texts = {}
    for document in NAMED:
        source = (root / document).read_text(encoding="utf-8")
        texts[document] = man_text(source) if document.endswith(".1") else source

    # docs/usage.md: a row per colour letter, with its values.
    doc = "docs/usage.md"
    rows = re.findall(r"^\| release of (\w) \| background (\w+)(?: \(([^)]*)\))?[^|]*\| "
                      r"`` `(\w)' key lifted `` \|$", texts[doc], re.M)
    expect(doc, "the colour letters' rows", [r[0] for r in rows], letters)
    expect(doc, "their colours", [r[1] for r in rows], names)
    for (letter, _, values, echoed), (_, name, rgb) in zip(rows, oracle["colours"]):
        expect(doc, f"the letter {letter}'s echo", echoed, letter)
        if values and tuple(float(v) for v in values.split(",")) != rgb:
            problems.append(f"{doc}: {name} ({letter}): expected {rgb}, seen ({values})")
    s = oracle["shading"]
    found(doc, texts[doc], rf"^\| release of {s} \| switches flat and smooth shading \| "
          rf"`` `{s}' key lifted `` \|$", "row of the shading letter")

    # The other documents: the colour letters and their colours in one
    # place, the shading letter in another; the letters silent on press.
    for doc, colours, shading, (many, one) in LISTED:
        if match := found(doc, texts[doc], colours, f"{many} of the colour letters"):
            expect(doc, "the colour letters", letters_of(match[1]), letters)
            expect(doc, "their colours", names_of(match[2]), names)
        found(doc, texts[doc], shading.replace("SHADING", s), f"{one} of the shading letter")
    for doc, (silent, what) in SILENT.items():
        if match := found(doc, texts[doc], silent, f"{what} of the letters silent on press"):
            expect(doc, "the letters silent on press", "".join(letters_of(match[1])),
                   oracle["action"])

    # The lines each names.
    ranged = {f"Pressed F{n}" for n in range(3, 10)}
    for doc, kinds in NAMED.items():
        text = re.sub(r"\s+", " ", texts[doc])
        for kind, line in oracle["lines"]:
            if kind not in kinds or line in text:
                continue
            if line in ranged and re.search(r"F2 (to|…) F10|Pressed F2` … `Pressed F10", text):
                continue
            problems.append(f"{doc}: does not name the line \"{line}\" ({kind})")

    return report(problems, f"{len(letters)} colour letters, the shading letter and "
                  f"{len(oracle['lines'])} lines: {', '.join(NAMED)} agree with the oracle")


if __name__ == "__main__":
    sys.exit(main())
