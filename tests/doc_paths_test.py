#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every repository path that the tree's Markdown documents (README.md,
# tests/README.md, bench/README.md, ...) and the pages of docs/ name exists,
# and every section a link names is a heading of its page, so that a renamed
# or removed file or heading cannot leave the docs behind; README links every
# page of docs/, so that none is left where nobody finds it; and every
# download that the docs and the scripts give is stated once, in README's
# Quick start table, so that two figures of the same thing cannot come apart
# (elsewhere they refer to that table; a limit, "under 2 MiB", is no figure
# of what was measured); and the tests' map, tests/README.md, and the
# READMEs of its folders have no line over 200 characters, so that they
# read in a terminal and in a diff (a long cell goes into its folder's
# README).
#
# A repository path is a word of code (an inline `span` or a fenced block;
# every word of a manual page) whose first part is an entry of the tree: at
# the top (src/, scripts/, README.md) or beside the document (tests/README.md
# names e2e/ for tests/e2e/). It must contain a slash or a dot, and a pattern
# (src/*.cpp) must match at least one file. A source file named without its
# folder (`viewer_session.h`, by a list of what support/ holds) must be
# somewhere in the tree. A link's target that is no web address is a path
# from where the document is (../tests/README.md from a page of docs/), with
# its #section if it names one.
# Not counted, since the tree does not hold them: what a build makes
# (build/pelk-viewer and all of build/, pelk-viewer.exe, .js, .wasm), paths
# of an installed system or of another machine (/usr/share/...,
# share/applications/..., %VCPKG_ROOT%\...), what a zip or a package holds
# (README.txt, changelog.gz), web addresses, and words that only look like
# paths (a key name, an option, a version).
#
# Usage: doc_paths_test.py SOURCE_DIR
import fnmatch
import glob
import os
import re
import sys

from tree_check import tree_files

root = os.path.abspath(sys.argv[1])
# The build's folder sits in the tree but is not part of it: a path in it
# names what a build makes.
not_the_tree = {"build", ".git"}
# The project's own files (no build tree's, whatever its folder is called).
files = tree_files(root)
# The pages of docs/, at any depth: every file but the pictures.
pages = [f for f in files if f.startswith("docs/") and not f.endswith((".png", ".gif"))]
# Every Markdown file of the tree, and the names of all its files (a list
# may name a source file without its folder).
markdown = [f for f in files if f.endswith(".md")]
names = {os.path.basename(f) for f in files}
documents = sorted(set(markdown + pages))

FENCE = re.compile(r"^\s*```")
SPAN = re.compile(r"(`+)(.+?)\1")
LINK = re.compile(r"\]\(([^)\s]+)\)")
# Where a word of code ends: spaces, quotes, brackets, and the punctuation
# after a path in a sentence or a shell line.
SPLIT = re.compile(r"[\s\"'()\[\]<>|;,=`]+")


def words_of(path):
    """(line number, word, whether it is a link's target) of each word of
    code and each link target (with its #section, which resolved() leaves
    aside)."""
    with open(os.path.join(root, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if not path.endswith(".md"):  # a manual page: every word
        for number, line in enumerate(lines, 1):
            for word in SPLIT.split(line):
                yield number, word, False
        return
    fenced = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        code = [line] if fenced else [m.group(2) for m in SPAN.finditer(line)]
        for text in code:
            for word in SPLIT.split(text):
                yield number, word, False
        if not fenced:
            for target in LINK.findall(line):
                if not re.match(r"[a-z]+:", target):
                    yield number, target, True


# Source files, which a list may name without their folder.
SOURCE = re.compile(r"[\w*-][\w*.-]*\.(h|cpp|sh|py|cmake|rc)")


def resolved(document, word):
    """The pattern a word names in the tree, or None if it names none."""
    word = word.split("#")[0].rstrip(".:")
    if word.startswith("./"):
        word = word[2:]
    if word.startswith("../"):  # from where the document is
        return os.path.normpath(os.path.join(os.path.dirname(document), word))
    if "/" not in word and "." not in word or re.search(r"[\\%$]", word):
        return None
    first = word.split("/")[0]
    if not first or first in not_the_tree:
        return None
    for base in (os.path.dirname(document), ""):
        if first in os.listdir(os.path.join(root, base)):
            return os.path.join(base, word)
    if "/" not in word and SOURCE.fullmatch(word):
        return os.path.join("**", word)
    return None


def slug(heading):
    """The anchor a Markdown heading gets, as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def sections_of(path):
    """The anchors of a Markdown document's headings."""
    anchors, fenced = set(), False
    with open(os.path.join(root, path), encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                fenced = not fenced
            elif not fenced and re.match(r"#+ ", line):
                anchor = first = slug(line.lstrip("#"))
                number = 1
                while anchor in anchors:  # a repeated heading gets -1, -2, ...
                    anchor = f"{first}-{number}"
                    number += 1
                anchors.add(anchor)
    return anchors


checked = 0
missing = []
linked = set()  # what README.md links
for document in documents:
    for number, word, link in words_of(document):
        if link and word.startswith("#"):  # a section of the document itself
            if word[1:] not in sections_of(document):
                missing.append(f"{document}:{number}: {word} (no such section in {document})")
            continue
        path = resolved(document, word)
        if path is None and link:  # a link names a file, wherever it is
            path = os.path.normpath(os.path.join(os.path.dirname(document), word.split("#")[0]))
        if path is None:
            continue
        if document == "README.md" and link:
            linked.add(os.path.normpath(path))
        if link and "#" in word and path.endswith(".md") and os.path.isfile(os.path.join(root, path)):
            section = word.split("#", 1)[1]
            if section not in sections_of(path):
                missing.append(f"{document}:{number}: {word} (no section #{section} in {path})")
        checked += 1
        full = os.path.join(root, path)
        if path.startswith("**"):
            exists = fnmatch.filter(names, word.rstrip(".:"))
        else:
            exists = glob.glob(full) if glob.has_magic(full) else os.path.exists(full)
        if not exists:
            where = "no file of that name" if path.startswith("**") else path
            missing.append(f"{document}:{number}: {word} ({where} is not in the tree)")

# README links every page, so that each is found from it.
for page in pages + ["tests/README.md", "bench/README.md"]:
    if page not in linked:
        missing.append(f"README.md does not link {page}")

# README's "Source layout" names every file of src/, the map of the code.
with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
    built = re.search(r"^## Source layout\n+```\n(.*?)^```", f.read(), re.M | re.S)
listed = set(re.findall(r"^src/(\S+)", built.group(1), re.M)) if built else set()
for name in sorted(set(os.listdir(os.path.join(root, "src"))) - listed):
    missing.append(f"README.md: \"Source layout\" does not name src/{name}")

# Downloads: in README only in Quick start's table, and in no other page or script.
FIGURE = re.compile(r"(?<![\w.])\d[\d,.]*\s?(?:MB|MiB|GB|GiB)\b")
LIMIT = re.compile(r"\b(under|over|at most|below)\s+$")
figures = 0
texts = documents + sorted(
    os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "scripts", "*"))
    + [os.path.join(root, name) for name in ("test.sh", "run.sh", ".ci/run")])
for document in texts:
    with open(os.path.join(root, document), encoding="utf-8") as f:
        lines = f.read().split("\n")
    section = ""
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            section = line[3:]
        for m in FIGURE.finditer(line):
            if LIMIT.search(line[:m.start()]):
                continue
            if document == "README.md" and section == "Quick start" and line.startswith("|"):
                figures += 1
                continue
            missing.append(f"{document}:{number}: {m.group(0)}: a download is stated in README's"
                           " Quick start table alone; refer to it")

# The tests' maps: a table's row on one line, and no line over the width.
WIDTH = 200
maps = [d for d in documents if d.startswith("tests/") and d.endswith("README.md")]
for document in maps:
    with open(os.path.join(root, document), encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if len(line) > WIDTH:
                missing.append(f"{document}:{number}: {len(line)} characters, over {WIDTH}: "
                               "shorten it, or move the long text into a folder's own README")

for line in missing:
    print("FAIL:", line, file=sys.stderr)
if checked == 0:
    print("FAIL: no repository path found in", ", ".join(documents), file=sys.stderr)
    sys.exit(1)
if missing:
    sys.exit(1)
if figures == 0:
    print("FAIL: no download in README's Quick start table", file=sys.stderr)
    sys.exit(1)
print(f"{checked} repository paths named in {', '.join(documents)}: all in the tree;"
      f" README links all {len(pages)} pages of docs/;"
      f" \"Source layout\" names all {len(listed)} files of src/;"
      f" {figures} downloads, each stated once, in Quick start's table;"
      f" no line of {', '.join(maps)} over {WIDTH} characters")
