#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every knob is named: each PELK_ name in the tree's code, scripts and CMake
# files, and each environment variable they read, is in the knobs section of
# tests/README.md; and each PELK_ name there is still used somewhere.
# Usage: knobs_test.py SOURCE_DIR
import re
import sys
from pathlib import Path

from tree_check import report, section, tree_files

SECTION = "## Knobs"
NAME = re.compile(r"\bPELK_[A-Z0-9_]+\b")
# Where code reads an environment variable: C++, node, Python, CMake, shell.
READ = re.compile(r'getenv\("([A-Z][A-Z0-9_]+)"|process\.env\.([A-Z][A-Z0-9_]+)'
                  r'|environ(?:\.get\(|\[)"([A-Z][A-Z0-9_]+)"|\$ENV\{([A-Z][A-Z0-9_]+)\}'
                  r'|\$\{([A-Z][A-Z0-9_]+):?[-?=]')


def main():
    root = Path(sys.argv[1])
    used = {}
    for name in tree_files(root):
        if name.endswith(".md") or name.startswith("docs/") or "package-lock" in name:
            continue
        try:
            text = (root / name).read_text(encoding="utf-8")
        except UnicodeDecodeError:
            continue  # a picture
        for knob in NAME.findall(text):
            used.setdefault(knob, name)
        for match in READ.finditer(text):
            used.setdefault(next(g for g in match.groups() if g), name)

    table = section((root / "tests/README.md").read_text(encoding="utf-8"), SECTION)
    if table is None:
        return report([f"tests/README.md has no section {SECTION}"], "")
    named = set(re.findall(r"`([A-Z][A-Z0-9_]+)`", table))

    problems = [f"{knob} is read in {where}, and tests/README.md's knobs do not name it"
                for knob, where in sorted(used.items()) if knob not in named]
    problems += [f"{knob} is named in tests/README.md's knobs and used nowhere"
                 for knob in sorted(named) if knob.startswith("PELK_") and knob not in used]
    return report(problems, f"{len(used)} names and variables read, each in tests/README.md's knobs")


if __name__ == "__main__":
    sys.exit(main())
