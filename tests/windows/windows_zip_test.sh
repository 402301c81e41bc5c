#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows release zip as a user gets it: what it holds, its documents as
# Windows shows them, the .exe's resources and what it needs from the
# system, and the .exe alone in an empty folder, run under Wine with a prefix
# of its own, opening its window with the model as its icon, and echoing.
# Usage: windows_zip_test.sh ZIP WINDOWS_TESTS VERSION TWEAK SOURCE_DIR
# VERSION is the build's (X.Y.Z, or X.Y.Z+git... between releases), TWEAK
# the fourth number of its version resource.
set -euo pipefail
zip=$1
tests=$2
version=$3
tweak=$4
source_dir=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
cleanup() {
    "$here/wine_prefix.sh" stop "$work/prefix"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f $zip ]] || fail "no zip $zip: cpack in its build folder makes it (scripts/test-windows does)"
# shellcheck source=scripts/lib.sh
. "$source_dir/scripts/lib.sh"
require_commands wrestool icotool x86_64-w64-mingw32-objdump strings

name=$(basename "$zip" .zip)
[[ $name == "pelk-viewer-$version-win64" ]] || fail "zip named $name.zip, not pelk-viewer-$version-win64.zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
listing=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
files=(LICENSE.txt README.txt pelk-viewer.exe pelk-viewer.txt)
expected=$(printf "./$name/%s " "${files[@]}")
[[ $listing == "$expected" ]] || fail "the zip holds: $listing; expected: $expected"
dir=$work/unpacked/$name
exe=$dir/pelk-viewer.exe

# The documents, as Notepad shows them: Windows line ends throughout, no
# name of a file that is not beside them, nothing that only Linux has.
for doc in README.txt pelk-viewer.txt LICENSE.txt; do
    text=$dir/$doc
    lf=$(tr -cd '\n' <"$text" | wc -c)
    cr=$(tr -cd '\r' <"$text" | wc -c)
    crlf=$(grep -c $'\r$' "$text" || true)
    if ((lf == 0 || lf != cr || cr != crlf)) || [[ $(tail -c 2 "$text" | od -An -tx1) != " 0d 0a" ]]; then
        fail "$doc: $lf line feeds, $cr carriage returns, $crlf CR LF pairs; every line must end in CR LF"
    fi
    ! grep -n '](' "$text" || fail "$doc holds a Markdown link"
    while read -r named; do
        [[ " ${files[*]} " == *" ${named##*[/\\]} "* && $named != */* ]] ||
            fail "$doc names $named, which is not in the zip beside it"
    done < <(grep -oE '[][A-Za-z0-9_./\\:-]*[A-Za-z_][A-Za-z0-9_-]*\.(txt|md|gif|png|jpe?g|svg|html?|pdf|exe|dll|ico|[1-8]|bat|ps1|zip)\b' "$text" |
        grep -v '^\.\\pelk-viewer\.exe$' | sort -u)
done
for doc in README.txt pelk-viewer.txt; do
    ! grep -nE 'DISPLAY|-display|-sync|-direct|-indirect|X11|X server|Xvfb|glxinfo|xterm|terminal emulator' \
        "$dir/$doc" || fail "$doc names what only Linux has"
done
manual=$dir/pelk-viewer.txt
grep -q "Pressed key : a at position : (120,45)" "$manual" || fail "the manual lacks the echo lines"
! grep -qP '[\x08\x1b]' "$manual" || fail "the manual holds terminal control codes"
for said in 'Command Prompt' 'PowerShell' '.\pelk-viewer.exe' 'double click' 'console window' \
    'Pressed key : a at position : (120,45)' 'Repeats disabled' 'What Windows changes' 'Run anyway'; do
    grep -qF "$said" "$dir/README.txt" || fail "README.txt does not say: $said"
done
grep -qx $'MIT License\r' "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
echo "README.txt, pelk-viewer.txt, LICENSE.txt: CR LF line ends, no file named that the zip lacks"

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
# The header: for Windows 7 (6.1) and later, the image version the project's.
header=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '
    $1 ~ /^(Major|Minor)(OSystem|Subsystem|Image)Version$/ { v[$1] = $2 }
    END { print v["MajorOSystemVersion"] "." v["MinorOSystemVersion"],
                v["MajorSubsystemVersion"] "." v["MinorSubsystemVersion"],
                v["MajorImageVersion"] "." v["MinorImageVersion"] }')
numbers=${version%%+*}
[[ $header == "6.1 6.1 ${numbers%.*}" ]] ||
    fail "system, subsystem and image versions in the header: $header; expected 6.1 6.1 ${numbers%.*}"

# Resources: the icon freeglut gives its window class (GLUT_ICON), the
# version information and the manifest.
echo "pelk-viewer.exe's resources:"
wrestool --list "$exe" | tee "$work/resources"
grep -q -- "--type=14 --name='GLUT_ICON' " "$work/resources" || fail "no icon group named GLUT_ICON"
wrestool --extract --type=14 --name=GLUT_ICON "$exe" >"$work/icon.ico"
sizes=$(icotool --list "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\1 --bit-depth=32 .*/\1/p' | tr '\n' ' ')
[[ $sizes == "16 32 48 256 " ]] || fail "the icon holds 32-bit images of ${sizes:-no size}; $(icotool --list "$work/icon.ico")"
# The same pictures as the tree's icon, pixel for pixel (icotool names each
# NAME_INDEX_WxHxDEPTH.png).
mkdir "$work/icon" "$work/tree-icon"
icotool --extract --output="$work/icon" "$work/icon.ico"
icotool --extract --output="$work/tree-icon" "$source_dir/data/icons/pelk-viewer.ico"
for png in "$work"/tree-icon/pelk-viewer_*.png; do
    cmp -s "$png" "$work/icon/icon_${png##*/pelk-viewer_}" ||
        fail "the .exe's icon differs from data/icons/pelk-viewer.ico in ${png##*/pelk-viewer_}"
done

wrestool --extract --raw --type=16 "$exe" >"$work/version"
# VS_FIXEDFILEINFO: its signature, the structure's version, then the file's
# and the product's version (what Explorer shows as each), each as two
# little-endian words of two halves, the high half first: major and minor,
# then patch and build.
read -r -a word < <(od -An -tx1 -v "$work/version" | tr -s ' \n' ' ' |
    grep -o 'bd 04 ef fe \([0-9a-f][0-9a-f] \)\{20\}')
((${#word[@]} == 24)) || fail "no VS_FIXEDFILEINFO in the version information"
fixed_version() {  # fixed_version AT: the version in the 8 bytes of word from AT
    local at=$1 part=() half
    for half in 2 0 6 4; do
        part+=($((16#${word[at + half + 1]}${word[at + half]})))
    done
    local IFS=.
    echo "${part[*]}"
}
# A build between releases sorts after the last one by its fourth number.
[[ $version == "$numbers" && $tweak == 0 || $version == "$numbers+"* && $tweak -gt 0 ]] ||
    fail "version $version with a fourth number $tweak: a release has 0, a build after it more"
for field in "file 8" "product 16"; do
    read -r what at <<<"$field"
    fixed=$(fixed_version "$at")
    [[ $fixed == "$numbers.$tweak" ]] || fail "the fixed $what version is $fixed, not $numbers.$tweak"
done
# The strings, key then value, as UTF-16.
declare -A info
key=
while IFS= read -r text; do
    if [[ -n $key ]]; then
        info[$key]=$text
        key=
    else
        case $text in
        CompanyName | FileDescription | FileVersion | InternalName | LegalCopyright | \
            OriginalFilename | ProductName | ProductVersion) key=$text ;;
        esac
    fi
done < <(strings -e l -n 1 "$work/version")
for field in FileVersion ProductVersion; do
    [[ ${info[$field]:-} == "$version" ]] || fail "$field is '${info[$field]:-}', not $version"
done
[[ ${info[ProductName]:-} == pelk-viewer && ${info[OriginalFilename]:-} == pelk-viewer.exe ]] ||
    fail "ProductName '${info[ProductName]:-}', OriginalFilename '${info[OriginalFilename]:-}'"
[[ ${info[LegalCopyright]:-} == "Copyright (c) "*" the pelk-viewer developers; MIT License" ]] ||
    fail "LegalCopyright is '${info[LegalCopyright]:-}'"
[[ ${info[FileDescription]:-} == *viewer* ]] || fail "FileDescription is '${info[FileDescription]:-}'"
echo "Version information: ${info[ProductName]} ${info[ProductVersion]}, ${info[FileDescription]}, ${info[LegalCopyright]}"

wrestool --extract --raw --type=24 --name=1 "$exe" >"$work/manifest"
for wanted in 'level="asInvoker"' 'uiAccess="false"' \
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' \
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
    '>true/pm</dpiAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>'; do
    grep -qF "$wanted" "$work/manifest" || fail "the manifest lacks $wanted"
done
echo "Manifest: asInvoker, Windows 7, 8, 8.1, 10 and 11, per-monitor DPI aware"

mkdir "$work/alone"
cp "$exe" "$work/alone/"
"$here/wine_prefix.sh" make "$work/prefix" 2>/dev/null
PELK_VIEWER=$work/alone/pelk-viewer.exe WINEPREFIX=$work/prefix "$tests" \
    --gtest_filter='OnWindows.OpensWithItsDrawingArea*:OnWindows.WindowCarriesTheModelAsItsIcon:EchoOnWindows.CharacterKeyPresses'
