#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The viewer as users get it: installed from the build tree and from the
# Debian package, then run from where it landed. The package carries its
# licence and changelog as Debian asks, and README with the pages it links;
# lintian finds nothing to object to.
# Usage: install_test.sh BUILD_DIR E2E_TESTS SOURCE_DIR [ARCH]
# ARCH is the package's Debian architecture: the machine's, or arm64 for a
# cross-build, whose viewer then runs under qemu (arm64/arm64_viewer.sh).
set -euo pipefail
build=$1
e2e=$2
source=$3
arch=${4:-$(dpkg --print-architecture)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=scripts/lib.sh
. "$source/scripts/lib.sh"
require_commands lintian man cpack dpkg-deb file
# What file(1) calls each architecture's machine.
declare -A machine=([amd64]="x86-64" [arm64]="ARM aarch64")
[[ -n ${machine[$arch]:-} ]] || fail "no test for packages of architecture $arch"

# README's pages: each page of docs/ that README links is beside it.
readme_pages_beside_it() {  # DOC_DIR
    local page pages
    [[ -f $1/README.md ]] || fail "no README.md in $1"
    mapfile -t pages < <(grep -oE '\]\(docs/[^)#]+\.md' "$1/README.md" | cut -c3- | sort -u)
    ((${#pages[@]})) || fail "$1/README.md links no page of docs/"
    for page in "${pages[@]}"; do
        [[ -f $1/$page ]] || fail "README links $page, which $1 lacks"
    done
}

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
readme_pages_beside_it "$work/staged/usr/share/doc/pelk-viewer"

# The .deb: named and versioned, Depends computed from what it links.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
debs=("$work"/package/pelk-viewer_*_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one pelk-viewer_VERSION_ARCH.deb, got: ${debs[*]}"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] ||
    fail "the package is for $(dpkg-deb -f "$deb" Architecture), not $arch"
[[ $(basename "$deb") == "pelk-viewer_$(dpkg-deb -f "$deb" Version)_$arch.deb" ]] ||
    fail "package file name $(basename "$deb") does not match its control fields"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libglut3.12 libglu1 libc6 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$work/root"
viewer=$work/root/usr/bin/pelk-viewer
what=$(file -b "$viewer")
[[ $what == *", ${machine[$arch]}, "* && $what == *", stripped" ]] ||
    fail "the packaged viewer is not a stripped ${machine[$arch]} program: $what"
man_page_reads_cleanly "$work/root/usr/share/man/man1/pelk-viewer.1.gz"
# It names the package's version, that of a build between releases too.
upstream=$(dpkg-deb -f "$deb" Version)
upstream=${upstream%-*}
th=$(zcat "$work/root/usr/share/man/man1/pelk-viewer.1.gz" | sed -n '/^\.TH /p')
[[ $th == *" \"pelk-viewer $upstream\" "* ]] || fail "the manual page's header does not name pelk-viewer $upstream: $th"

# The copyright file: machine-readable, and LICENSE's own notice and text.
doc=$work/root/usr/share/doc/pelk-viewer
copyright=$doc/copyright
[[ -f $copyright ]] || fail "the package has no $copyright"
[[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file is not in the machine-readable format"
# Parsed as DEP-5 by python3-debian (Debian's own python3 has it), as tools
# that read it do: a file that only looks right fails there.
out=$(/usr/bin/python3 -c 'import sys
from debian import copyright
with open(sys.argv[1]) as f:
    c = copyright.Copyright(f, strict=True)
assert c.header.format, "no Format field"
assert list(c.all_files_paragraphs()), "no Files paragraph"
assert list(c.all_license_paragraphs()) or any(p.license.text for p in c.all_files_paragraphs()), "no licence text"
' "$copyright" 2>&1) || fail "the copyright file does not parse as DEP-5: $out"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
{ grep -qx "Files: \*" "$copyright" && grep -qx "Copyright: $holder" "$copyright"; } ||
    fail "the copyright file does not give all files to '$holder'"
# The stand-alone licence paragraph, unfolded, against LICENSE after its
# copyright line.
diff <(awk 'prev == "" && /^License: Expat$/ { on = 1; next } on { print } { prev = $0 }' "$copyright" |
       sed 's/^ //; s/^\.$//') \
     <(sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '/./,$!d') ||
    fail "the copyright file's licence text differs from LICENSE"

# The changelogs: Debian's for this very version signed by the maintainer,
# and the project's own.
[[ -f $doc/changelog.Debian.gz && -f $doc/changelog.gz ]] || fail "changelog.Debian.gz or changelog.gz missing"
readme_pages_beside_it "$doc"
head=$(zcat "$doc/changelog.Debian.gz" | head -n 1)
[[ $head == "pelk-viewer ($(dpkg-deb -f "$deb" Version)) "* ]] ||
    fail "the Debian changelog begins with '$head', not this package's version"
signed=$(zcat "$doc/changelog.Debian.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -n 1)
[[ $signed == "$(dpkg-deb -f "$deb" Maintainer)" ]] ||
    fail "the Debian changelog is signed by '$signed', the package's Maintainer is $(dpkg-deb -f "$deb" Maintainer)"
cmp -s <(zcat "$doc/changelog.gz") "$source/CHANGELOG.md" || fail "changelog.gz is not CHANGELOG.md"

# lintian: no error and no warning, whatever the package holds. A build with
# the placeholder contact may only be told that its address is not real.
placeholder=()
if [[ $(dpkg-deb -f "$deb" Maintainer) == *@localhost'>' ]]; then
    placeholder=(--suppress-tags "bogus-mail-host,bogus-mail-host-in-debian-changelog")
    echo "Maintainer is the placeholder: lintian's complaints about its address are not counted"
fi
report=$(lintian --info --display-info --fail-on error,warning "${placeholder[@]}" "$deb" 2>&1) ||
    fail "lintian rejects the package: $report"
stale=$(stale_overrides "$report")
[[ -z $stale ]] || fail "lintian overrides that silence nothing (packaging/lintian-overrides): $stale"
grep -v '^running with root privileges' <<<"$report" || true

# The unpacked viewer opens its window and echoes.
if [[ $arch == "$(dpkg --print-architecture)" ]]; then
    PELK_VIEWER=$viewer "$e2e" --gtest_filter='Echo.Mouse:EscapeKey.*'
else
    require_commands qemu-aarch64-static
    PELK_VIEWER="$source/tests/arm64/arm64_viewer.sh" PELK_ARM64_VIEWER=$viewer PELK_VIEWER_PLATFORM=arm64 "$e2e" \
        --gtest_filter='Echo.Mouse:EscapeKey.*'
fi
