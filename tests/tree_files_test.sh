#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/tree-files, through which the checks of the tree list the
# project's files, on one small tree seen three ways: as a git checkout
# (tracked and new files, not the ignored ones), as a copy without git
# (every file but build/'s), and as a release's tarball (its MANIFEST's
# files that are there). In each, no CMake build tree counts, whatever its
# name (one at the top is an in-source build: the files beside it still
# count), nor npm's node_modules. In each, copy_of_the_tree (the copy the
# reproducibility checks build again) gives a tree listing the same files,
# with what its version comes from.
# Usage: tree_files_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=scripts/lib.sh
. "$source/scripts/lib.sh"
require_commands git

tree=$work/tree
files=(src/a.cpp docs/b.md CMakeCache.txt new.sh ignored.log build/web/x.js
       build-release/CMakeCache.txt build-release/docs/c.md build-release/gen.cmake
       tools/obj/CMakeCache.txt tools/obj/d.cpp tools/e.cpp tests/browser/node_modules/m/f.js
       debian/rules)
for file in "${files[@]}" .gitignore; do
    mkdir -p "$tree/$(dirname "$file")"
    echo "$file" >"$tree/$file"
done
printf '%s\n' /build/ '*.log' >"$tree/.gitignore"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
git -C "$tree" init -q
echo gone >"$tree/gone.txt"
git -C "$tree" add .gitignore src docs tools/e.cpp gone.txt
git -C "$tree" -c user.name=T -c user.email=t@example.org commit -q -m tree
rm "$tree/gone.txt"

listed() {  # listed WHAT EXPECTED...: tree-files on the tree must give exactly EXPECTED
    local what=$1 got expected
    shift
    got=$("$source/scripts/tree-files" "$tree")
    expected=$(printf '%s\n' "$@" | sort)
    [[ $got == "$expected" ]] || fail "$what: tree-files lists"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
    echo "$what: $(wc -l <<<"$got") files, as expected"
}
copied() {  # copied WHAT [MARKER]: the tree's copy lists the same files and has MARKER
    local what=$1 marker=${2:-} copy got
    copy=$(mktemp -d "$work/copy.XXXX")
    (cd "$tree" && copy_of_the_tree "$copy") || fail "$what: copy_of_the_tree failed"
    got=$("$source/scripts/tree-files" "$copy")
    [[ $got == "$("$source/scripts/tree-files" "$tree")" ]] || fail "$what: its copy lists"$'\n'"$got"
    [[ -z $marker || -e $copy/$marker ]] || fail "$what: its copy has no $marker"
    echo "$what: its copy lists the same files${marker:+, with $marker}"
}
listed "a git checkout" .gitignore CMakeCache.txt debian/rules docs/b.md new.sh src/a.cpp tools/e.cpp
copied "a git checkout" .git
rm -rf "$tree/.git"
listed "a copy without git" .gitignore CMakeCache.txt debian/rules docs/b.md ignored.log new.sh src/a.cpp tools/e.cpp
copied "a copy without git"
printf '# a comment\n%s\n' .gitignore src/a.cpp docs/b.md gone.txt >"$tree/MANIFEST"
listed "a release's tarball" .gitignore docs/b.md src/a.cpp
copied "a release's tarball" MANIFEST
