#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every tool a test needs comes from its suite's packages in scripts/lib.sh,
# so that a package dropped from a list fails here, on a machine that still
# has it installed, and not only later in a fresh root. The tools are those
# of the tests' require_commands lines, the programs the C++ tests start
# (the first word given to spawn, execlp, withWrapper, a wrapper list or an
# X server's command list) and
# the package column of the desktop matrix. A package counts when a part of
# the suite lists it, or when apt installs it with one (its Depends, as
# ensure-packages installs them, without recommends); Debian's essential and
# required packages need no list, a minbase root has them.
# Usage: package_lists_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The suite whose script runs a test file; the rest of tests/ is the
# native suite's, whose packages every other suite installs too.
suite_of() {  # suite_of FILE
    case $1 in
    tests/windows/windows_icon_test.sh) echo native ;;
    tests/windows/*) echo windows ;;
    tests/arm64/*) echo arm64 ;;
    tests/desktops/*) echo desktops ;;
    tests/drivers/*) echo drivers ;;
    tests/web/* | tests/browser/*) echo web ;;
    *) echo native ;;
    esac
}
# Tools that only another suite's tests use, though the file that starts
# them is shared (support/, for every platform's sessions) or the native
# suite's: Wine for the Windows build, qemu for the arm64 one, Xephyr and
# Xvnc for the driver matrix, valgrind for the memcheck case of
# faults_test.cpp (CTest label valgrind), which scripts/ci-checks runs.
declare -A tool_suite=([wine]=windows [wineserver]=windows [qemu-aarch64-static]=arm64
                       [Xephyr]=drivers [Xvnc]=drivers [valgrind]=checks)
# The script that installs each suite's packages: its ensure_parts and
# parts=(...) lines name the parts.
declare -A installer=([native]=test.sh [windows]=scripts/test-windows [desktops]=scripts/test-desktops
                      [drivers]=scripts/test-drivers [web]=scripts/test-web [arm64]=scripts/test-arm64
                      [checks]=scripts/ci-checks)
# The package of a tool that other suites than the native one bring, for a
# machine that has only the native suite's packages (dpkg cannot tell
# there). Where the tool is installed, dpkg must agree.
# ImageMagick's convert is an alternative (/usr/bin/convert), owned by no package.
declare -A package_of_tool=([wine]=wine [wineserver]=libwine [valgrind]=valgrind
                            [convert]=imagemagick-6.q16
                            [x86_64-w64-mingw32-objdump]=binutils-mingw-w64-x86-64
                            [qemu-aarch64-static]=qemu-user-static [Xephyr]=xserver-xephyr
                            [Xvnc]=tigervnc-standalone-server)

# packages SUITE: a file of the suite's packages and all that apt installs
# with them, one a line. Made for every suite at once, below.
packages() { echo "$work/packages-$1"; }
list_packages() {  # list_packages SUITE: makes that file
    local parts listed
    read -r -a parts <<<"$(sed -nE 's/^(ensure_parts|parts=\()([a-z0-9_ ]+)\)?$/\2/p' "${installer[$1]}" | tr '\n' ' ')"
    ((${#parts[@]})) || { echo "FAIL: no ensure_parts line in ${installer[$1]}" >&2; return 1; }
    mapfile -t listed < <(suite_packages build "${parts[@]}")
    { printf '%s\n' "${listed[@]}"
      apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
          --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | sed -n 's/^\([a-z0-9][^ :]*\).*/\1/p'
    } | sort -u >"$(packages "$1")"
}
declare -A listing
for suite in "${!installer[@]}"; do
    list_packages "$suite" &
    listing[$suite]=$!
done
for suite in "${!listing[@]}"; do
    wait "${listing[$suite]}" || { echo "FAIL: the $suite suite's packages could not be listed" >&2; exit 1; }
done

# package_of TOOL: the package its program on PATH belongs to (usr-merged
# names tried too), else the table's.
package_of() {
    local path found=
    path=$(command -v "$1" 2>/dev/null) || true
    if [[ -n $path ]]; then
        for candidate in "$path" "$(readlink -f "$path")" "${path/#\/usr/}"; do
            found=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p') && [[ -n $found ]] && break
        done
    fi
    if [[ -n $found && -n ${package_of_tool[$1]:-} && $found != "${package_of_tool[$1]}" ]]; then
        echo "FAIL: $0 says $1 comes from ${package_of_tool[$1]}, dpkg says $found" >&2
        return 1
    fi
    echo "${found:-${package_of_tool[$1]:-}}"
}

# The tests' files among the project's own (no build tree's).
project_files=$(scripts/tree-files)
mapfile -t shell_tests < <(grep -E '^tests/.*\.sh$' <<<"$project_files")
mapfile -t code_tests < <(grep -E '^tests/.*\.(cpp|h)$' <<<"$project_files")

# Each tool with the file that needs it: "FILE TOOL", one a line.
tools() {
    local file
    while IFS= read -r file; do
        sed -n 's/^[[:space:]]*require_commands[[:space:]]\+\([^|;&#]*\).*/\1/p' "$file" |
            tr ' ' '\n' | sed -n "s|^\([A-Za-z0-9][A-Za-z0-9_.+-]*\)$|$file \1|p"
    done < <(grep -l 'require_commands' "${shell_tests[@]}")
    local start words
    while IFS= read -r file; do
        # The whole file as one line, so that a list may span lines; of each
        # start, the first word that is neither env nor one of its settings.
        while IFS= read -r start; do
            mapfile -t words < <(grep -oE '"[^"]*"' <<<"$start" | tr -d '"' | grep -vE '^env$|=|^-')
            ((${#words[@]})) && echo "$file ${words[0]}"
        done < <(tr '\n' ' ' <"$file" |
                 grep -oE '(spawn|withWrapper)\(\{"[^"]+"|execlp\("[^"]+"|(wrapper|command) = \{[^}]*\}')
    done < <(grep -lE 'spawn\(\{"|execlp\("|withWrapper\(\{"|(wrapper|command) = \{' "${code_tests[@]}")
}

failed=0
checked=0
while read -r file tool; do
    suite=${tool_suite[$tool]:-$(suite_of "$file")}
    package=$(package_of "$tool") || { failed=1; continue; }
    checked=$((checked + 1))
    if [[ -z $package ]]; then
        echo "FAIL: $tool ($file): not installed here, and $0 does not name its package" >&2
        failed=1
    elif [[ $(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>/dev/null) =~ ^yes|required ]]; then
        echo "$tool ($file): $package, on every Debian system"
    elif grep -qx "$package" "$(packages "$suite")"; then
        echo "$tool ($file): $package, with the $suite suite's packages"
    else
        echo "FAIL: $tool ($file) comes from $package, which the $suite suite's packages" \
            "(scripts/lib.sh, the parts ${installer[$suite]} installs) do not bring" >&2
        failed=1
    fi
done < <(tools | sort -u)

# The desktop matrix: each row's package, with the desktops suite's.
while read -r package; do
    checked=$((checked + 1))
    if grep -qx "$package" "$(packages desktops)"; then
        echo "desktop row: $package, with the desktops suite's packages"
    else
        echo "FAIL: the desktop matrix runs $package, which the desktops suite's packages do not bring" >&2
        failed=1
    fi
done < <(grep -oE '^ *\{"[A-Za-z0-9]+", "[^"]*", "[^"]+", Launch::' tests/desktops/desktops_test.cpp |
         cut -d'"' -f6 | sort -u)

((checked > 0)) || { echo "FAIL: no tool found to check" >&2; exit 1; }
((failed == 0)) || exit 1
echo "$checked tools and desktops: each comes with its suite's packages"
