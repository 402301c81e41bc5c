#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, script and CMake file of the project says its licence in its
# first lines, and LICENSE is the MIT text the package's copyright file
# carries. The project's files are those scripts/tree-files lists (not yet
# committed ones too, so a new file fails at once; no build tree's).
# Usage: licence_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

grep -qx 'MIT License' LICENSE || fail "LICENSE is not the MIT licence"
grep -qx 'Copyright (c) [0-9]\{4\}\(-[0-9]\{4\}\)\? the pelk-viewer developers' LICENSE ||
    fail "LICENSE lacks the line 'Copyright (c) YEAR the pelk-viewer developers'"

listing=$(scripts/tree-files)
mapfile -t files <<<"$listing"

licensed() {  # FILE: true if the file is source, script or CMake
    case $1 in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.rc | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.sh | *.py) ;;
    *) [[ $(head -c 2 "$1" | tr -d '\0') == '#!' ]] || return 1 ;;
    esac
}

checked=0
missing=()
for file in "${files[@]}"; do
    { [[ -f $file ]] && licensed "$file"; } || continue
    checked=$((checked + 1))
    # The first line, or the second after a #! line.
    top=$(head -n 2 "$file")
    [[ $top == '#!'* ]] && top=${top#*$'\n'} || top=${top%%$'\n'*}
    [[ $top =~ ^(//|#)\ SPDX-License-Identifier:\ MIT$ ]] || missing+=("$file")
done
((checked > 0)) || fail "found no source files under $PWD"
((${#missing[@]} == 0)) || fail "no 'SPDX-License-Identifier: MIT' line at the top of: ${missing[*]}"
echo "$checked files carry the MIT licence line"
