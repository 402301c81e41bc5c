#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Releases and the versions builds give their packages, in a scratch git
# repository made from the project's files, whose commit X.Y.Z (project()'s
# version) is tagged as the last release:
#   - each commit's build gives its own version, read from the Debian
#     changelog the build writes (with the items under "## Unreleased"): the
#     tagged one X.Y.Z, each later one newer than the one before by dpkg
#     --compare-versions, and a kept build tree follows a new tag and a
#     commit of files it does not read without being configured by hand;
#   - scripts/release refuses, changing nothing, a tree with changes, an
#     untracked file, a version not newer, one that is no X.Y.Z, a tag that
#     exists, and nothing under "## Unreleased";
#   - a release with a signing key configured: the commit, its signed
#     annotated tag, the bumped version, CHANGELOG.md's section and the
#     manual page's header, the tarball with its SHA-256 and signature, its
#     MANIFEST listing exactly its files; the tarball's build gives X.Y.Z+1,
#     unpacked alone and as a distribution's packaging repository (git with
#     a debian/ of its own, which the tree's checks leave alone); a release
#     without a key has no signature.
# With --suite (scripts/test-package, which CI runs), the tarball, unpacked
# where there is no git, also passes ./test.sh, and its build's package is
# named for the release.
# Usage: release_test.sh SOURCE_DIR [--suite]
set -euo pipefail
source=$(cd "$1" && pwd)
suite=false
[[ ${2:-} == --suite ]] && suite=true
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
cleanup() {
    [[ ! -d $GNUPGHOME ]] || gpgconf --kill gpg-agent
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=scripts/lib.sh
. "$source/scripts/lib.sh"
require_commands git gpg gpg-agent gpgconf cmake dpkg sha256sum

# git as on a machine with no configuration of its own.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME="Release Test" GIT_AUTHOR_EMAIL=release-test@example.org
export GIT_COMMITTER_NAME="Release Test" GIT_COMMITTER_EMAIL=release-test@example.org
# commit_at SECONDS MESSAGE: commits all there is, at 2026-01-01 plus SECONDS.
commit_at() {
    GIT_AUTHOR_DATE="@$((1767225600 + $1)) +0000" GIT_COMMITTER_DATE="@$((1767225600 + $1)) +0000" \
        git -C "$repo" commit -q -a -m "$2"
}
# version_of SOURCE BUILD: the version of the package BUILD makes from
# SOURCE, as its Debian changelog's newest entry names it. BUILD is
# configured once; after that the build alone must see what changed.
version_of() {
    local log=$work/build.log
    if ! { [[ -f $2/CMakeCache.txt ]] || cmake -S "$1" -B "$2" -DBUILD_TESTING=OFF; } >"$log" 2>&1 ||
        ! cmake --build "$2" --target package_docs >>"$log" 2>&1; then
        cat "$log" >&2
        fail "the build in $2"
    fi
    zcat "$2/doc/changelog.Debian.gz" | sed -n '1s/^pelk-viewer (\([^)]*\)) .*/\1/p'
}
newer() {  # newer A B: fails unless A is newer than B
    dpkg --compare-versions "$1" gt "$2" || fail "$1 is not newer than $2"
    echo "$1 > $2"
}

repo=$work/repo
mkdir "$repo"
copy_of_the_files "$source" "$repo"
# The last release: the tree without what it gathers for the next.
awk '/^## Unreleased$/ { skip = 1; next } /^## / { skip = 0 } !skip' "$source/CHANGELOG.md" >"$repo/CHANGELOG.md"
base=$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' "$repo/CMakeLists.txt")
next=${base%.*}.$((${base##*.} + 1))
after=${base%.*}.$((${base##*.} + 2))
git -C "$repo" init -q -b main
git -C "$repo" add -A
commit_at 0 "The last release"
build=$work/build
untagged=$(version_of "$repo" "$build")
[[ $untagged == "$base+git20260101.000000."*-1 ]] || fail "the commit not yet tagged builds $untagged"
git -C "$repo" tag -a -m "the last release" "v$base"
released=$(version_of "$repo" "$build")
[[ $released == "$base-1" ]] || fail "the commit once tagged v$base builds $released, not $base-1"
echo "v$base builds $released"

# refused VERSION TEXT: scripts/release VERSION must fail saying TEXT, and
# leave the commit, the tags and the tree as they were.
refused() {
    local before out status=0
    before=$(git -C "$repo" rev-parse HEAD; git -C "$repo" tag; git -C "$repo" status --porcelain)
    out=$("$repo/scripts/release" "$1" 2>&1) || status=$?
    ((status != 0)) || fail "scripts/release $1 did not refuse: $out"
    [[ $out == *"$2"* ]] || fail "scripts/release $1 failed without saying '$2': $out"
    [[ $(git -C "$repo" rev-parse HEAD; git -C "$repo" tag; git -C "$repo" status --porcelain) == "$before" ]] ||
        fail "scripts/release $1 refused, but changed the repository"
    echo "refused: $1, $2"
}
refused "$next" 'does not begin with "## Unreleased"'
# changelog AWK_PROGRAM [ITEM]: CHANGELOG.md rewritten by the program, which
# reads ITEM as item.
changelog() {
    awk -v item="- ${2:-}" "$1" "$repo/CHANGELOG.md" >"$work/changelog"
    mv "$work/changelog" "$repo/CHANGELOG.md"
}
opened='!done && /^## / { print "## Unreleased"; print ""; done = 1 } { print }'
added='{ print } /^## Unreleased$/ { getline; print; print item }'
changelog "$opened"
commit_at 30 "Nothing yet under Unreleased"
refused "$next" 'nothing under "## Unreleased"'

# Two commits after the release, one second apart.
unreleased() { changelog "$added" "$1"; }
unreleased "The first change since $base."
commit_at 60 "A first change"
first=$(version_of "$repo" "$build")
hash=$(git -C "$repo" rev-parse HEAD | cut -c 1-7)
[[ $first == "$base+git20260101.000100.$hash-1" ]] ||
    fail "the commit after the release builds $first, not $base+git20260101.000100.$hash-1"
newer "$first" "$released"
entry=$(zcat "$build/doc/changelog.Debian.gz" | sed -n '/^ -- /,$!p')
[[ $entry == *"* The first change since $base."* ]] ||
    fail "the Debian changelog's entry for $first lacks the items under \"## Unreleased\""
# A commit that changes no file the build reads.
echo "A second change." >>"$repo/README.md"
commit_at 61 "A second change"
second=$(version_of "$repo" "$build")
newer "$second" "$first"

echo "a change" >>"$repo/README.md"
refused "$next" "changes that are not committed"
git -C "$repo" checkout -q README.md
touch "$repo/new-file"
refused "$next" "new-file"
rm "$repo/new-file"
refused "$base" "the tag v$base exists"
refused 0.0.0 "not newer than $base"
refused "${base%.*}" "must read X.Y.Z"
git -C "$repo" tag "v$next"
refused "$next" "the tag v$next exists"
git -C "$repo" tag -d "v$next" >/dev/null

# The release, signed with a key of this test's own.
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "Release Test <release-test@example.org>" ed25519 sign never \
    2>"$work/gpg.log" || { cat "$work/gpg.log" >&2; fail "gpg could not make a key"; }
key=$(gpg --list-secret-keys --with-colons 2>/dev/null | sed -n 's/^fpr:*\([0-9A-F]*\):$/\1/p' | head -n 1)
git -C "$repo" config user.signingkey "$key"
GIT_COMMITTER_DATE="@$((1767225600 + 120)) +0000" "$repo/scripts/release" "$next" >"$work/release.log" 2>&1 ||
    { cat "$work/release.log" >&2; fail "scripts/release $next"; }
[[ $(git -C "$repo" log -1 --format=%s) == "Release $next" ]] || fail "the last commit is not \"Release $next\""
[[ $(git -C "$repo" cat-file -t "v$next") == tag && $(git -C "$repo" rev-parse "v$next^{commit}") == $(git -C "$repo" rev-parse HEAD) ]] ||
    fail "v$next is no annotated tag of the release commit"
git -C "$repo" verify-tag "v$next" 2>/dev/null || fail "v$next is not signed by $key"
[[ -z $(git -C "$repo" status --porcelain) ]] || fail "the release left changes: $(git -C "$repo" status --porcelain)"
[[ $(sed -n 's/^    VERSION //p' "$repo/CMakeLists.txt") == "$next" ]] || fail "CMakeLists.txt's version is not $next"
[[ $(grep -m 1 '^## ' "$repo/CHANGELOG.md") == "## $next ($(date -u +%F))" ]] ||
    fail "CHANGELOG.md's first section is $(grep -m 1 '^## ' "$repo/CHANGELOG.md"), not $next's of today"
grep -q "^\.TH .* \"pelk-viewer $next\"" "$repo/docs/pelk-viewer.1" || fail "the manual page's header does not name $next"
release=$(version_of "$repo" "$build")
[[ $release == "$next-1" ]] || fail "the release commit builds $release, not $next-1"
newer "$release" "$second"

# The tarball, its sum, its signature and its list.
dist=$repo/build/dist
tarball=$dist/pelk-viewer-$next.tar.gz
[[ -f $tarball ]] || fail "no $tarball; scripts/release said: $(cat "$work/release.log")"
(cd "$dist" && sha256sum --quiet -c "pelk-viewer-$next.tar.gz.sha256") || fail "the tarball's SHA-256 does not match"
gpg --verify "$tarball.asc" "$tarball" 2>/dev/null || fail "the tarball's signature does not verify"
top=pelk-viewer-$next
entries=$(tar -tzf "$tarball" | grep -v '/$')
! grep -qv "^$top/" <<<"$entries" || fail "the tarball has files outside $top/"
tar -xzf "$tarball" -C "$work" "$top/MANIFEST" || fail "the tarball has no MANIFEST"
diff <(grep -v '^#' "$work/$top/MANIFEST" | sort) <(git -C "$repo" ls-tree -r --name-only "v$next" | sort) ||
    fail "the tarball's MANIFEST is not the files of v$next"
diff <(printf '%s\n' "${entries//$top\//}" | grep -vx MANIFEST | sort) <(grep -v '^#' "$work/$top/MANIFEST" | sort) ||
    fail "the tarball holds other files than its MANIFEST lists"
echo "pelk-viewer-$next.tar.gz: its SHA-256 and signature hold, its MANIFEST lists the $(grep -vc "^#" "$work/$top/MANIFEST") files beside it"

# Its build outside git, and inside a distribution's packaging repository.
mkdir "$work/tarball" "$work/packaging"
tar -xzf "$tarball" -C "$work/tarball"
tar -xzf "$tarball" -C "$work/packaging"
packaging=$work/packaging/$top
unpacked=$(version_of "$work/tarball/$top" "$work/build-tarball")
[[ $unpacked == "$next-1" ]] || fail "the tarball builds $unpacked, not $next-1"
mkdir "$packaging/debian"
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$packaging/debian/rules"
git -C "$packaging" init -q -b debian/latest
git -C "$packaging" add -A
git -C "$packaging" commit -q -m "Packaging"
in_packaging=$(version_of "$packaging" "$work/build-packaging")
[[ $in_packaging == "$next-1" ]] || fail "the tarball in a packaging repository builds $in_packaging, not $next-1"
out=$("$packaging/tests/licence_test.sh" "$packaging" 2>&1) ||
    fail "the tree's checks read the packaging's debian/ as the project's: $out"
echo "the tarball builds $next-1, in a packaging repository too, whose debian/ is not the project's"

# After the release, and a release without a key.
changelog "$opened"
unreleased "A change since $next."
commit_at 180 "A change after the release"
newer "$(version_of "$repo" "$build")" "$release"
git -C "$repo" config --unset user.signingkey
"$repo/scripts/release" "$after" >"$work/release.log" 2>&1 || { cat "$work/release.log" >&2; fail "scripts/release $after"; }
[[ -f $dist/pelk-viewer-$after.tar.gz && ! -e $dist/pelk-viewer-$after.tar.gz.asc ]] ||
    fail "without a key: $(ls "$dist")"
[[ $(git -C "$repo" cat-file -t "v$after") == tag ]] || fail "v$after is no annotated tag"
echo "without a key: an annotated tag, the tarball and its SHA-256, no signature"

if $suite; then
    # The newcomer's suite, in the tarball alone: no git around it.
    (cd "$work/tarball/$top" && env -u CI ./test.sh) || fail "./test.sh in the unpacked tarball"
    (cd "$work/tarball/$top/build" && cpack -G DEB >/dev/null) || fail "cpack in the tarball's build"
    deb=("$work/tarball/$top"/build/pelk-viewer_*.deb)
    [[ ${#deb[@]} == 1 && $(basename "${deb[0]}") == "pelk-viewer_${next}-1_$(dpkg --print-architecture).deb" &&
        $(dpkg-deb -f "${deb[0]}" Version) == "$next-1" ]] || fail "the tarball's build packs ${deb[*]}"
    echo "the tarball passes ./test.sh and packs $(basename "${deb[0]}")"
fi
echo "releases: each build's version newer than the one before, the release cut, refused where it must be"
