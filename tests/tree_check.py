# SPDX-License-Identifier: MIT
# What the checks of the tree written in Python share: the tree's files, a
# section of a Markdown page, and the report of what a check found.
import subprocess
from pathlib import Path


def tree_files(root):
    """The project's own files under `root`, as paths relative to it, as
    scripts/tree-files lists them (no build tree's, whatever its name)."""
    listing = subprocess.run([str(Path(root, "scripts/tree-files")), str(root)],
                             check=True, capture_output=True, text=True).stdout
    return listing.splitlines()


def section(text, heading):
    """The part of a Markdown page from `heading` (a "## " line, or its
    start) to the next heading of that level; None where the page lacks it."""
    start = text.find(heading)
    if start < 0:
        return None
    end = text.find("\n## ", start + len(heading))
    return text[start:end if end >= 0 else None]


def report(problems, passed):
    """Each problem a FAIL line and status 1, or else `passed` and 0."""
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print(passed)
    return 0
