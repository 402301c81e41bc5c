#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks of the tree, each fed a bad input it exists to catch, must fail
# on it and name it, so that a check that stops looking (skips a folder,
# prints FAIL and passes, misreads a report) fails here and not in silence.
# The bad inputs, one a row below: a dead path in every document of the
# tree (doc_paths), a section that a link names and its page lacks, a page
# that README does not link, a line of the tests' map too long to read in a
# terminal; a tool whose package no list brings
# (package_lists); lintian's report of an override that silences nothing
# (stale_overrides in scripts/lib.sh, through which the package tests read
# it); the page's icon made from the 16-pixel picture while its link still
# says 32x32 (favicon); the manual page naming a colour wrong (key_tables);
# an environment variable read and named nowhere (knobs); a locked node
# package asking for a dependency's "latest" (node_pins); a file that the
# behaviours' table names and that calls none of its row's checks
# (behaviours); a keyword that pelk_add_gtest does not take (the tests' CMake);
# the packager's debian/tests/control lacking a package (autopkgtest_control).
# Usage: guards_test.sh SOURCE_DIR ORACLE_TABLE
set -euo pipefail
source=$(cd "$1" && pwd)
oracle_table=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=scripts/lib.sh
. "$source/scripts/lib.sh"
require_commands lintian dpkg-deb base64

# copy_of_tree NAME: a copy of the project's own files (copy_of_the_files:
# a file planted there counts as the project's), to plant a fault in;
# prints its path.
copy_of_tree() {
    mkdir "$work/$1"
    copy_of_the_files "$source" "$work/$1"
    echo "$work/$1"
}

failed=0
rows=0
# caught BAD_INPUT EXPECTED... -- GUARD...: GUARD must fail, and its output
# hold every EXPECTED text.
caught() {
    local what=$1 expected=() out status=0 text
    shift
    while [[ $1 != -- ]]; do
        expected+=("$1")
        shift
    done
    shift
    rows=$((rows + 1))
    guard=${1#"$work"/*/}
    guard=${guard#"$source"/}
    out=$("$@" 2>&1) || status=$?
    if ((status == 0)); then
        echo "FAIL: $what: $guard passed it" >&2
        failed=1
        return
    fi
    for text in "${expected[@]}"; do
        if [[ $out != *"$text"* ]]; then
            echo "FAIL: $what: $guard failed (status $status) without saying: $text" >&2
            echo "    ${out//$'\n'/$'\n'    }" >&2
            failed=1
            return
        fi
    done
    echo "caught: $what ($guard, status $status)"
}

# For stale_overrides (below), lintian's own report on a package whose one
# override silences nothing; lintian takes seconds, so it reads the package
# while the other rows run.
package=$work/package
mkdir -p "$package/DEBIAN" "$package/usr/share/lintian/overrides"
printf 'Package: pelk-guard-fixture\nVersion: 1.0-1\nArchitecture: all\nMaintainer: A Fixture <fixture@example.org>\nDescription: fixture\n a package with an override that silences nothing.\n' \
    >"$package/DEBIAN/control"
echo "pelk-guard-fixture: initial-upload-closes-no-bugs" >"$package/usr/share/lintian/overrides/pelk-guard-fixture"
dpkg-deb --root-owner-group -b "$package" "$work/fixture.deb" >/dev/null
lintian --info --display-info --fail-on none "$work/fixture.deb" >"$work/report" 2>&1 &
linting=$!

# doc_paths: a dead path in each document (every Markdown file, every page
# of docs/), found by looking, not by asking the test which ones it reads.
tree=$(copy_of_tree dead-paths)
dead=tests/no_such_guard_fixture.sh
said=()
while IFS= read -r document; do
    if [[ $document == *.md ]]; then echo "See \`$dead\`." >>"$tree/$document"; else echo "$dead" >>"$tree/$document"; fi
    said+=("$document:$(wc -l <"$tree/$document"): $dead")
done < <(cd "$tree" && find . -type f \( -name '*.md' -o -path './docs/*' ! -name '*.png' ! -name '*.gif' \) -printf '%P\n' | sort)
caught "a dead path in each of ${#said[@]} documents" "${said[@]}" -- "$tree/tests/doc_paths_test.py" "$tree"

tree=$(copy_of_tree dead-section)
echo "See [its keys](usage.md#no-such-section)." >>"$tree/docs/web.md"
caught "a link to a section its page lacks" "no section #no-such-section in docs/usage.md" -- \
    "$tree/tests/doc_paths_test.py" "$tree"

tree=$(copy_of_tree long-line)
row="| a row | $(printf 'x%.0s' {1..200}) |"
echo "$row" >>"$tree/tests/README.md"
caught "a line of the tests' map over 200 characters" \
    "tests/README.md:$(wc -l <"$tree/tests/README.md"): ${#row} characters, over 200" -- \
    "$tree/tests/doc_paths_test.py" "$tree"

tree=$(copy_of_tree unlinked-page)
printf '# A page nothing links\n' >"$tree/docs/unlinked.md"
caught "a page of docs/ that README does not link" "README.md does not link docs/unlinked.md" -- \
    "$tree/tests/doc_paths_test.py" "$tree"

# package_lists: a native test needing the mingw-w64 objdump, which only the
# Windows suite's packages bring (the test's own table names its package, so
# the row holds on a machine without it too).
tree=$(copy_of_tree unlisted-tool)
printf '#!/usr/bin/env bash\nrequire_commands x86_64-w64-mingw32-objdump\n' >"$tree/tests/guard_fixture_test.sh"
caught "a tool whose package no list of its suite brings" \
    "FAIL: x86_64-w64-mingw32-objdump (tests/guard_fixture_test.sh) comes from binutils-mingw-w64-x86-64" -- \
    "$tree/tests/package_lists_test.sh" "$tree"

# stale_overrides, read as the package tests read lintian's report.
no_stale_overrides() {  # REPORT: fails, naming them, when stale_overrides finds any
    local stale
    stale=$(stale_overrides "$1")
    [[ -z $stale ]] || { echo "overrides that silence nothing: $stale"; return 1; }
}
wait "$linting" || true  # --fail-on none: its status says nothing here
caught "an override that silences nothing, which lintian reports at I:" \
    "I: pelk-guard-fixture: unused-override initial-upload-closes-no-bugs" -- no_stale_overrides "$(<"$work/report")"

# key_tables: the manual page naming a colour letter's colour wrong.
tree=$(copy_of_tree wrong-colour)
sed -i 's/^set the background to mint, green/set the background to teal, green/' "$tree/docs/pelk-viewer.1"
caught "a colour that the manual page names wrong" "docs/pelk-viewer.1: their colours: expected ['mint'" -- \
    "$tree/tests/key_tables_test.py" "$oracle_table" "$tree"

# knobs: a test reading an environment variable that tests/README.md does
# not name (its name put together here, where the check would find it too).
tree=$(copy_of_tree unnamed-knob)
knob=PELK
knob+=_GUARD_FIXTURE
printf '// SPDX-License-Identifier: MIT\nconst char* knob = std::getenv("%s");\n' "$knob" \
    >"$tree/tests/guard_fixture.cpp"
caught "an environment variable read and named nowhere" \
    "$knob is read in tests/guard_fixture.cpp, and tests/README.md's knobs do not name it" -- \
    "$tree/tests/knobs_test.py" "$tree"

# behaviours: the web suite no longer calling the Escape check that the
# table of tests/README.md says it calls.
tree=$(copy_of_tree uncalled-check)
sed -i 's/expectEscapeEndsItSilently(/expectNothingOf(/' "$tree/tests/web/web_test.cpp"
caught "a file the behaviours' table names that calls none of its row's checks" \
    "web: web/web_test.cpp calls none of expectEscapeEndsItSilently" -- \
    "$tree/tests/behaviours_test.py" "$tree"

# pelk_add_gtest: a misspelt keyword, which would else drop the time limit silently.
tree=$(copy_of_tree misspelt-keyword)
sed -i 's/LABELS e2e TIMEOUT 120)$/LABELS e2e TIMOUT 120)/' "$tree/tests/e2e/CMakeLists.txt"
caught "a keyword that pelk_add_gtest does not take" \
    "pelk_add_gtest(e2e_tests): unknown keyword TIMOUT" -- \
    cmake -S "$tree" -B "$work/misspelt-keyword-build" -DBUILD_TESTING=ON

# node_pins: a locked package asking for a dependency's "latest".
tree=$work/node-pins
mkdir -p "$tree/tests/browser"
cp "$source/tests/browser/package.json" "$tree/tests/browser/"
python3 - "$source/tests/browser/package-lock.json" >"$tree/tests/browser/package-lock.json" <<'PY'
import json, sys
lock = json.load(open(sys.argv[1], encoding="utf-8"))
lock["packages"]["node_modules/axe-core"].setdefault("dependencies", {})["guard-fixture"] = "latest"
json.dump(lock, sys.stdout, indent=2)
PY
caught "a locked package asking for a dependency's latest" \
    "node_modules/axe-core asks for guard-fixture@latest, a tag, not a version" -- \
    "$source/tests/node_pins_test.py" "$tree"

# autopkgtest_control: the packager's copy lacking a package the e2e suite needs.
tree=$(copy_of_tree stale-control)
sed -i '/^Depends: @, apitrace, /s/apitrace, //' "$tree/docs/debian-package.md"
caught "a debian/tests/control in the docs that the script no longer prints" \
    "shows no block that is what scripts/test-installed control prints" -- \
    "$tree/tests/autopkgtest_control_test.py" "$tree"

# favicon: the link made from the 16-pixel picture, still saying 32x32.
tree=$work/favicon
mkdir -p "$tree/generated" "$tree/web" "$tree/data/icons/32x32"
cp "$source/web/shell.html" "$tree/web/"
cp "$source/data/icons/32x32/pelk-viewer.png" "$tree/data/icons/32x32/"
sed "s|base64,[^\"]*|base64,$(base64 -w0 "$source/data/icons/16x16/pelk-viewer.png")|" \
    "$source/generated/favicon.html" >"$tree/generated/favicon.html"
caught "the page's icon made from the 16-pixel picture, its link saying 32x32" \
    "its picture is 16x16, while its link says 32x32" -- "$source/tests/favicon_test.py" "$tree"

((failed == 0)) || exit 1
echo "$rows bad inputs: each guard fails on its own"
