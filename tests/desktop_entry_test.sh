#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The viewer as a desktop's menu knows it: installed into a staging prefix,
# its desktop file, icons and AppStream metadata valid and in place, then
# started the way a menu launcher starts it, from the desktop file's Exec.
# With --lintian, only that the same files in the .deb add nothing to
# lintian's complaints (slow: it runs with the desktop matrix).
# Usage: desktop_entry_test.sh [--lintian] BUILD_DIR
set -euo pipefail
lintian=false
[[ $1 == --lintian ]] && { lintian=true; shift; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=scripts/lib.sh
. "$here/../scripts/lib.sh"

if $lintian; then
    trap 'rm -rf "$work"' EXIT
    require_commands lintian cpack || exit 1
    (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
    report=$(lintian --tag-display-limit 0 "$work"/package/pelk-viewer_*.deb 2>&1 || true)
    mine=$(grep -E '^[EW]: ' <<<"$report" |
           grep -Ei 'desktop|icon|metainfo|appstream|usr/share/(applications|icons|metainfo)' || true)
    [[ -z $mine ]] || fail "lintian on the menu entry, icons or metadata: $mine"
    echo "lintian says nothing about the menu entry, icons or metadata"
    exit 0
fi

require_commands desktop-file-validate appstreamcli gio xprop xwininfo Xvfb file || exit 1

# The launcher detaches the viewer, so it is no child of this script: it is
# found by its binary, which only this run's staging folder holds, whenever
# the test ends.
launched() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/exe" 2>/dev/null) == "$work/staged/usr/bin/pelk-viewer" ]] && echo "${p#/proc/}"
    done
}
cleanup() {
    local pids
    mapfile -t pids < <(launched)
    ((${#pids[@]} == 0)) || kill "${pids[@]}" 2>/dev/null
    stop_xvfb
    wait 2>/dev/null
    for _ in $(seq 100); do
        mapfile -t pids < <(launched)
        ((${#pids[@]} == 0)) && break
        sleep 0.05
    done
    ((${#pids[@]} == 0)) || kill -9 "${pids[@]}" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

DESTDIR="$work/staged" cmake --install "$build" --prefix /usr >/dev/null
share=$work/staged/usr/share
desktop=$share/applications/pelk-viewer.desktop
[[ -f $desktop ]] || fail "no share/applications/pelk-viewer.desktop"

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate warns: $out"
key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key StartupWMClass) == pelk-viewer ]] || fail "StartupWMClass is '$(key StartupWMClass)'"
[[ ";$(key Categories)" == *";Graphics;"* ]] || fail "not in Graphics: $(key Categories)"

icon=$(key Icon)
for size in 48 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ -f $png ]] || fail "no ${size}x${size} icon $png"
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit.*RGBA\|^PNG image data, $size x $size, 8-bit colormap" ||
        fail "$png: $(file -b "$png")"
done

metainfo=("$share"/metainfo/*.xml)
[[ ${#metainfo[@]} == 1 && -f ${metainfo[0]} ]] || fail "expected one metainfo file: ${metainfo[*]}"
# Not one note, the pedantic ones too.
out=$(appstreamcli validate --pedantic --no-net "${metainfo[0]}" 2>&1) || fail "appstreamcli validate: $out"
! grep -q '^[EWIP]:' <<<"$out" || fail "appstreamcli validate --pedantic: $out"
# The whole tree: the metadata, and the desktop file and icons it leads to.
out=$(appstreamcli validate-tree --pedantic --no-net "$work/staged/usr" 2>&1) ||
    fail "appstreamcli validate-tree: $out"
! grep -q '^ *[EWIP]:' <<<"$out" || fail "appstreamcli validate-tree --pedantic: $out"
# No address in it but those the build was given (none by default): the
# homepage's and the screenshot's; and none a placeholder, on a name kept
# for examples and tests (localhost, example.org, .test, .invalid).
given=$(sed -n 's/^PELK_\(HOMEPAGE\|SCREENSHOT\)_URL:STRING=//p' "$build/CMakeCache.txt" | sed '/^$/d' | sort)
found=$(grep -oE '(https?|ftp)://[^<" ]*' "${metainfo[0]}" | sort || true)
[[ $found == "$given" ]] || fail "the metadata's addresses are '${found//$'\n'/ }', not the ones given: '${given//$'\n'/ }'"
placeholders=$(grep -E '^[a-z]+://([^/]*\.)?(localhost|example\.(org|com|net)|[^/]*\.test|[^/]*\.invalid)(:[0-9]+)?(/|$)' <<<"$found" || true)
[[ -z $placeholders ]] || fail "the metadata names a placeholder: $placeholders"
grep -q "<launchable type=\"desktop-id\">pelk-viewer.desktop</launchable>" "${metainfo[0]}" ||
    fail "the metadata does not launch pelk-viewer.desktop"
# Every program the metadata says the package provides is in its bin/.
mapfile -t binaries < <(/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as t
for b in t.parse(sys.argv[1]).iter("binary"): print(b.text.strip())' "${metainfo[0]}")
((${#binaries[@]})) || fail "the metadata names no <binary>"
for binary in "${binaries[@]}"; do
    [[ -f $work/staged/usr/bin/$binary && -x $work/staged/usr/bin/$binary ]] ||
        fail "the metadata provides <binary>$binary</binary>, which is not in bin/"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "no release $version in the metadata"

# Launched as a menu does (GLib's launcher, the one GNOME uses): Exec is
# looked up on PATH, where the staged bin/ comes first.
start_xvfb 1280x1024x24
PATH=$work/staged/usr/bin:$PATH XDG_DATA_DIRS=$share:/usr/share gio launch "$desktop" \
    >"$work/launch.log" 2>&1 || fail "gio launch: $(cat "$work/launch.log")"
# The toolkit names the window when it creates it; the viewer sets its
# class and pid just after, so the name alone does not mean they are there.
window=
props=
viewer_pid=
for _ in $(seq 200); do
    [[ -n $window ]] ||
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"01~ Pelk Viewer"/ {print $1; exit}')
    if [[ -n $window ]]; then
        props=$(xprop -id "$window" WM_CLASS _NET_WM_PID 2>&1 || true)
        viewer_pid=$(sed -n 's/^_NET_WM_PID(CARDINAL) = //p' <<<"$props")
        [[ -n $viewer_pid ]] && grep -q '^WM_CLASS(STRING) = ' <<<"$props" && break
    fi
    sleep 0.1
done
[[ -n $window ]] || fail "no window after launching; launcher said: $(cat "$work/launch.log")"
grep -qx 'WM_CLASS(STRING) = "pelk-viewer", "pelk-viewer"' <<<"$props" || fail "$props"
[[ -n $viewer_pid ]] || fail "no _NET_WM_PID: $props"
exe=$(readlink "/proc/$viewer_pid/exe") || fail "no process $viewer_pid"
[[ $exe == "$work/staged/usr/bin/pelk-viewer" ]] || fail "the launcher ran $exe"

echo "desktop entry, icons and metadata valid; launched $exe from Exec=$(key Exec)"
