#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows release zip as a user gets it: what it holds, what the .exe
# needs from the system, and the .exe alone in an empty folder, run under
# Wine with a prefix of its own, opening its window and echoing.
# Usage: windows_zip_test.sh ZIP WINDOWS_TESTS
set -euo pipefail
zip=$1
tests=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
cleanup() {
    "$here/wine_prefix.sh" stop "$work/prefix"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

name=$(basename "$zip" .zip)
[[ $name =~ ^pelk-viewer-[0-9]+\.[0-9]+\.[0-9]+-win64$ ]] || fail "zip named $name.zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
listing=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/README.md ./$name/pelk-viewer.exe ./$name/pelk-viewer.txt "
[[ $listing == "$expected" ]] || fail "the zip holds: $listing; expected: $expected"
exe=$work/unpacked/$name/pelk-viewer.exe

# Only Windows' own DLLs: nothing that would have to ship beside the .exe.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort)
[[ -n $imports ]] || fail "no imports found in $exe"
for dll in $imports; do
    case $dll in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | msvcrt.dll | opengl32.dll | \
        glu32.dll | winmm.dll) ;;
    *) fail "pelk-viewer.exe imports $dll, which Windows does not have; all imports: $imports" ;;
    esac
done
echo "pelk-viewer.exe imports only: ${imports//$'\n'/ }"

manual=$work/unpacked/$name/pelk-viewer.txt
grep -q "Pressed key : a at position : (120,45)" "$manual" || fail "the manual lacks the echo lines"
! grep -qP '[\x08\x1b]' "$manual" || fail "the manual holds terminal control codes"

mkdir "$work/alone"
cp "$exe" "$work/alone/"
"$here/wine_prefix.sh" make "$work/prefix" 2>/dev/null
PELK_VIEWER=$work/alone/pelk-viewer.exe WINEPREFIX=$work/prefix "$tests" \
    --gtest_filter='OnWindows.OpensWithItsDrawingArea*:EchoOnWindows.CharacterKeyPresses'
