#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web release zip as a user meets it: unpacked into an empty folder,
# one folder that holds just the page's files; served from there, in each
# engine, the page turns (its frame at 18 degrees is the Linux build's), echoes
# as the Linux build and shows status 0 after Escape. (The single file is the
# same bytes as the build's, which the suite opens from file://.)
# Usage: web_zip_test.sh ZIP WEB_TESTS WEB_BUILD
set -euo pipefail
zip=$1 tests=$2 build=$3
[[ -f $zip ]] || { echo "FAIL: no zip $zip: cpack in $build makes it (scripts/test-web does)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 -m zipfile -e "$zip" "$dir"
top=$(basename "$zip" .zip)
expected="LICENSE pelk-viewer-standalone.html pelk-viewer.html pelk-viewer.js pelk-viewer.wasm"
found=$(cd "$dir/$top" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[[ $found == "$expected " ]] || { echo "FAIL: $top in the zip holds: $found" >&2; exit 1; }
[[ $(ls "$dir") == "$top" ]] || { echo "FAIL: the zip holds more than $top: $(ls "$dir")" >&2; exit 1; }
cmp "$dir/$top/pelk-viewer-standalone.html" "$build/pelk-viewer-standalone.html" ||
    { echo "FAIL: the zip's single-file page is not the build's" >&2; exit 1; }
PELK_WEB_BUILD=$dir/$top "$tests" \
    --gtest_filter='Engines/Page.*:Frames/SameFrame.*_101:Engines/Echo.TheSharedCases*:Engines/Escape.*'
