#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The tables of tests/README.md that say where each behaviour is proven
# hold what they say: every check they name (a function, a GoogleTest case,
# a CTest test) is defined in the tests; every file they name as a
# platform's caller exists and calls one of its behaviour's checks, or holds
# the test its cell names beside it (or is the script a CTest test of the
# behaviour runs); every behaviour of the kit's column is one of the kit's;
# and each behaviour of a later table is one of the first's, a row to each
# behaviour in each table, so that the tables stay one line a row.
# Usage: behaviours_test.py SOURCE_DIR
import re
import sys
from pathlib import Path

from tree_check import report, section, tree_files

SECTION = "## Where each behaviour is proven"
CODE = re.compile(r"`([^`]+)`")
FUNCTION = re.compile(r"^([A-Za-z_]\w*)\(\)$")
TEST = re.compile(r"^([A-Z]\w*)\.([A-Z]\w*|\*)$")
FILE = re.compile(r"^[\w./-]+\.(cpp|h|sh|py|txt)$")


def main():
    root = Path(sys.argv[1])
    tests = root / "tests"
    sources = {root / f: (root / f).read_text(encoding="utf-8") for f in tree_files(root)
               if f.startswith("tests/") and Path(f).suffix in (".cpp", ".h", ".sh", ".txt", ".py")}
    everything = "\n".join(sources.values())
    kit = (tests / "conformance/conformance.cpp").read_text(encoding="utf-8")

    def defines_test(text, suite, name):
        """A GoogleTest case, TEST(Suite, Name) or a fixture's or parameter's."""
        return re.search(rf"TEST(_F|_P)?\(\s*{suite},\s*{name}\s*\)", text) is not None

    def defines_function(text, name):
        return re.search(rf"\b{name}\(", text) is not None

    def defines_ctest(name, command=""):
        """A CTest test of that name, and its command, where given, runs `command`."""
        return any(re.search(rf"add_test\(NAME {name}\s+COMMAND [^)]*{re.escape(command)}", t)
                   for p, t in sources.items() if p.name == "CMakeLists.txt")

    def calls(text, path, check):
        """The caller calls the check, names the test, or is the CTest test's script."""
        return (defines_function(text, check)
                or re.search(rf"(?<![\w.]){re.escape(check)}(?!\w)", text)
                or (re.fullmatch(r"[a-z]\w+", check) and defines_ctest(check, path.name)))

    table = section((tests / "README.md").read_text(encoding="utf-8"), SECTION)
    if table is None:
        return report([f"tests/README.md has no section {SECTION}"], "")
    # Each table's rows under the header above its |---| line, merged by
    # behaviour: the first table lists them all, the later ones add columns.
    lines = table.splitlines()
    behaviours, header, problems = {}, [], []
    for number, line in enumerate(lines):
        if not line.startswith("| "):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if number + 1 < len(lines) and lines[number + 1].startswith("|---"):
            header, first = cells, not behaviours
            continue
        row = dict(zip(header, cells))
        behaviour = row.pop("behaviour")
        if first and behaviour in behaviours:
            problems.append(f"{behaviour}: two rows in the first table")
        elif not first and behaviour not in behaviours:
            problems.append(f"{behaviour}: a row of a later table and not of the first")
            continue
        behaviours.setdefault(behaviour, {}).update(row)
    callers = 0

    for behaviour, cells in behaviours.items():
        # The row's checks: what a caller of it calls, or the test it is.
        checks = []
        for word in CODE.findall(cells["the check"]):
            if match := FUNCTION.match(word):
                checks.append(match[1])
                if not defines_function(everything, match[1]):
                    problems.append(f"{behaviour}: the check {word} is nowhere in tests/")
            elif match := TEST.match(word):
                checks += [word, match[2]]  # run by its name, or defined
                if not defines_test(everything, match[1], match[2]):
                    problems.append(f"{behaviour}: no test {word} in tests/")
            elif re.fullmatch(r"[a-z]\w+", word):
                checks.append(word)
                if not defines_ctest(word):
                    problems.append(f"{behaviour}: no CTest test {word} is registered")
        for platform in (c for c in cells if c not in ("the check", "the kit")):
            # Each file, and the tests named after it before the next file.
            files = []
            for word in CODE.findall(cells[platform]):
                if FILE.match(word):
                    files.append((word, []))
                elif files:
                    files[-1][1].append(word)
            for word, named in files:
                path = tests / word
                if path not in sources:
                    problems.append(f"{behaviour}, {platform}: {word} is not in tests/")
                    continue
                callers += 1
                if not any(calls(sources[path], path, c) for c in checks + named):
                    problems.append(f"{behaviour}, {platform}: {word} calls none of "
                                    f"{', '.join(checks + named)}")
        # The kit's behaviours are rows of suite and name strings.
        for word in CODE.findall(cells["the kit"]):
            match = TEST.match(word)
            if not match or f'"{match[1]}"' not in kit or (
                    match[2] != "*" and f'"{match[2]}"' not in kit):
                problems.append(f"{behaviour}: the kit has no behaviour {word}")

    return report(problems, f"{len(behaviours)} behaviours: their checks defined, their {callers} "
                  "callers calling them, the kit's behaviours the kit's")


if __name__ == "__main__":
    sys.exit(main())
