#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The viewer as users get it: installed from the build tree and from the
# Debian package, then run from where it landed.
# Usage: install_test.sh BUILD_DIR E2E_TESTS
set -euo pipefail
build=$1
e2e=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

man_page_reads_cleanly() {  # PAGE
    local out
    out=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$work/page.txt") || fail "man $1: $out"
    [[ -z $out ]] || fail "man warns about $1: $out"
    grep -q "Pressed key : a at position : (120,45)" "$work/page.txt" || fail "the page lacks the echo lines"
}

# cmake --install into a staging root.
DESTDIR="$work/staged" cmake --install "$build" --prefix /usr >/dev/null
[[ -x $work/staged/usr/bin/pelk-viewer ]] || fail "no bin/pelk-viewer after cmake --install"
man_page_reads_cleanly "$work/staged/usr/share/man/man1/pelk-viewer.1.gz"

# The .deb: named and versioned, Depends computed from what it links.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
debs=("$work"/package/pelk-viewer_*_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one pelk-viewer_VERSION_ARCH.deb, got: ${debs[*]}"
deb=${debs[0]}
[[ $(basename "$deb") == "pelk-viewer_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb" ]] ||
    fail "package file name $(basename "$deb") does not match its control fields"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libglut3.12 libglu1 libc6 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$work/root"
man_page_reads_cleanly "$work/root/usr/share/man/man1/pelk-viewer.1.gz"

# The unpacked viewer opens its window and echoes.
PELK_VIEWER="$work/root/usr/bin/pelk-viewer" "$e2e" --gtest_filter='Echo.Mouse:EscapeKey.*'
