#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web release zip as a user meets it: unpacked into an empty folder,
# one folder that holds just the page's files, each the same bytes as the
# build's, which the suite holds in every engine; served from there, the
# page turns (its frame at 18 degrees is the Linux build's), echoes as the
# Linux build and shows status 0 after Escape. One engine shows what the
# copy alone can get wrong (a file it lacks, a path that leads out of it).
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
for file in $expected; do
    [[ $file == LICENSE ]] && continue
    cmp "$dir/$top/$file" "$build/$file" || { echo "FAIL: the zip's $file is not the build's" >&2; exit 1; }
done
PELK_WEB_BUILD=$dir/$top "$tests" \
    --gtest_filter='Engines/Page.*/Chromium:Frames/SameFrame.*/Chromium_101:Engines/Echo.TheSharedCases*/Chromium:Engines/Escape.*/Chromium'
