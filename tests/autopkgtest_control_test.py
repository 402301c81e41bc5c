#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The debian/tests/control that docs/debian-package.md shows a packager is
# the one scripts/test-installed control prints from today's package lists,
# so that a package added to a list cannot leave the copy behind.
# Usage: autopkgtest_control_test.py SOURCE_DIR
import re
import subprocess
import sys
from pathlib import Path

from tree_check import report, section

SECTION = "## The packager's tests"


def main():
    root = Path(sys.argv[1])
    printed = subprocess.run([str(root / "scripts/test-installed"), "control"],
                             check=True, capture_output=True, text=True).stdout
    page = section((root / "docs/debian-package.md").read_text(encoding="utf-8"), SECTION)
    if page is None:
        return report([f"docs/debian-package.md has no section {SECTION}"], "")
    # Each fenced block's text, its fences apart.
    blocks = re.split(r"^```.*\n", page, flags=re.M)[1::2]
    problems = [] if printed in blocks else [
        f"docs/debian-package.md's \"{SECTION[3:]}\" shows no block that is what"
        " scripts/test-installed control prints:\n" + printed]
    return report(problems, "docs/debian-package.md shows the debian/tests/control that"
                  " scripts/test-installed control prints")


if __name__ == "__main__":
    sys.exit(main())
