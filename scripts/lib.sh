# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Pieces the project's scripts share; sourced, never run: . scripts/lib.sh

# The Debian packages each part needs, one list per part, so that a script
# can install all it will use in one apt round before it builds anything.
# A new suite adds its list here and names it in its ensure_parts call.
# Installed without recommends: name what a tool needs at run time even when
# Debian only recommends it (clang's sanitizer runtime and symbolizer).
# shellcheck disable=SC2034  # read through suite_packages
packages_build=(cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri)
packages_headless=(xvfb x11-utils imagemagick)
# The native suite, and what its tests only check is there (they install nothing).
# nlohmann-json3-dev: the browsers' session, which its builds compile where node is there.
# x11-xkb-utils: setxkbmap, for the keyboard layouts of every session on an X server.
# gpg and its agent: the release's test signs with a key of its own.
packages_native=(libgtest-dev libx11-dev libxtst-dev libxrandr-dev xvfb openbox apitrace dpkg-dev
    file man-db lintian git desktop-file-utils appstream libglib2.0-bin x11-utils icoutils
    python3-debian imagemagick nlohmann-json3-dev x11-xkb-utils gpg gpg-agent)
packages_clang=(clang)
packages_checks=(clang clang-tidy clang-format cppcheck valgrind shellcheck libclang-rt-14-dev llvm-14)
packages_package=(dpkg-dev lintian git appstream)
packages_icons=(libx11-dev xvfb imagemagick icoutils)
packages_record=(libx11-dev xvfb xdotool imagemagick)
packages_bench=(libx11-dev libxtst-dev libxrandr-dev libgtest-dev xvfb)
packages_desktops=(openbox xfwm4 metacity mutter kwin-x11 kwin-style-breeze kwin-wayland i3-wm twm
    weston xwayland dbus-daemon xvfb)
# The driver and X-server matrix: the viewer on Xvfb (with and without
# openbox), Xephyr nested in an Xvfb, and TigerVNC's Xvnc; Mesa's softpipe
# and llvmpipe both come with libgl1-mesa-dri.
packages_drivers=(xvfb openbox xserver-xephyr tigervnc-standalone-server libgl1-mesa-dri)
# Wine alone runs a Windows build (scripts/conformance on an .exe).
packages_wine=(wine wine64)
# With the native suite's (scripts/test-windows builds its driver in the native tree).
packages_windows=(g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 "${packages_wine[@]}"
    groff-base icoutils zip unzip git)
# The arm64 build, cross-compiled and run under qemu: the cross compiler, the
# viewer's libraries and Mesa's driver for arm64, and the emulator. The tests
# are native programs that drive the arm64 viewer, so they need no :arm64
# libraries of their own; the trace test preloads apitrace's arm64 tracer
# into it. ensure-packages adds the architecture to dpkg first.
packages_arm64=(crossbuild-essential-arm64 libglut-dev:arm64 libglu1-mesa-dev:arm64
    libgl1-mesa-dri:arm64 libx11-dev:arm64 apitrace-tracers:arm64 qemu-user-static)
# The conformance kit: built on the tests' libraries, runs a build on Xvfb and openbox,
# under each keyboard layout setxkbmap sets.
packages_conformance=(libgtest-dev libx11-dev libxtst-dev libxrandr-dev xvfb openbox x11-xkb-utils)
# The end-to-end suite against an installed viewer (scripts/test-installed e2e):
# the kit's, and apitrace for its trace of the GL calls.
packages_e2e=("${packages_conformance[@]}" apitrace)
packages_fresh_machine=(debootstrap)
# emscripten and the browsers are heavy: --no-install-recommends (as
# ensure-packages installs) leaves out nothing the page or its tests use.
# The browsers: Chromium, Firefox ESR, and WebKitGTK's MiniBrowser with its
# WebDriver; each runs headed on an Xvfb, full screen under openbox, driven
# from node (scripts/conformance on a page's URL needs these alone).
# npm only where no npm is there (nodesource's nodejs brings its own).
packages_browsers=(chromium firefox-esr webkit2gtk-driver nodejs libgtest-dev libx11-dev
    libxtst-dev libxrandr-dev nlohmann-json3-dev xvfb openbox)
command -v npm >/dev/null || packages_browsers+=(npm)
packages_web=(emscripten "${packages_browsers[@]}")

# The machine's apt cache, which scripts/test-fresh-machine lends its roots.
# shellcheck disable=SC2034  # read by the scripts that source this
apt_archives=/var/cache/apt/archives

# suite_packages PART...: the packages of the named parts, one a line.
suite_packages() {
    local part list
    for part in "$@"; do
        list="packages_${part}[@]"
        printf '%s\n' "${!list}"
    done | sort -u
}

# ensure_parts PART...: installs whatever the named parts (and the build)
# need and the machine lacks, in one apt round.
ensure_parts() {
    local packages
    mapfile -t packages < <(suite_packages build "$@")
    "$(dirname "${BASH_SOURCE[0]}")/ensure-packages" "${packages[@]}"
}

# ensure_only PART...: the same for the named parts alone, without the build's.
ensure_only() {
    local packages
    mapfile -t packages < <(suite_packages "$@")
    "$(dirname "${BASH_SOURCE[0]}")/ensure-packages" "${packages[@]}"
}

# require_commands COMMAND...: fails, naming what is missing, unless every
# command is on PATH. For tests, which check and never install.
require_commands() {
    local missing=() cmd
    for cmd in "$@"; do
        command -v "$cmd" >/dev/null || missing+=("$cmd")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "FAIL: not installed: ${missing[*]} (./test.sh installs what the tests need)" >&2
    return 1
}

# in_background COMMAND...: runs the command as a job of this shell, with
# this shell's standard input (bash gives a job /dev/null unless it is
# redirected explicitly), and returns its status. A signal then runs the
# script's trap at once, where bash would first wait for a command in the
# foreground to end; the trap finds the job still running with `jobs -p`.
in_background() {
    local status=0
    "$@" 0<&0 &
    wait $! || status=$?
    return "$status"
}

# stale_overrides REPORT: the lines of a lintian report (made with --info)
# that name an override of the package that silenced nothing. lintian only
# informs about those, so without this an override that no longer applies
# would stay unseen, hiding the tag should it ever apply again for another
# reason.
stale_overrides() {
    grep -E '^[EWI]: [^ ]+: (unused|mismatched)-override ' <<<"$1" || true
}

# copy_of_the_files SOURCE DIR: the project's own files in SOURCE
# (scripts/tree-files: no build tree's) into DIR, and nothing else: a tree
# without git or MANIFEST, where a file added counts as the project's.
copy_of_the_files() {
    local listing
    listing=$("$(dirname "${BASH_SOURCE[0]}")/tree-files" "$1") || return
    tar -C "$1" -c --verbatim-files-from -T - <<<"$listing" | tar -x -C "$2"
}

# copy_of_the_tree DIR: those of the tree's top, with what the version and
# times come from (a release tarball's MANIFEST, else git's metadata where
# there is any), for a build elsewhere that gives the same bytes.
copy_of_the_tree() {
    copy_of_the_files . "$1" || return
    if [[ -f MANIFEST ]]; then
        cp MANIFEST "$1/"
    elif [[ -e .git ]]; then
        cp -a .git "$1/"
    fi
}

# build_web WERROR: the page, with emscripten, in build/web (the web preset).
build_web() {
    emcmake cmake --preset web -DPELK_WARNINGS_AS_ERRORS="$1" &&
        cmake --build --preset web -j"$(nproc)"
}

# web_node_modules [bench]: puppeteer-core and axe-core for the page's tests,
# as the lockfile pins them, in build/web-node; with bench, lighthouse too
# for the benchmark (its development dependency), in build/web-bench-node, so
# that a benchmark beside a test run leaves the tests' modules alone. Never a
# browser of its own. (lighthouse is 12.2, the last whose dependencies ask
# for versions alone: a "latest" puts npm ci out of step with the lockfile
# once a newer one is out, and Debian 12's npm 9 cannot read the overrides
# that would pin it; node_pins holds the lockfile to that.)
web_node_modules() {
    local dir=build/web-node omit=(--omit=dev)
    [[ ${1:-} != bench ]] || { dir=build/web-bench-node && omit=(); }
    mkdir -p "$dir"
    cp tests/browser/package.json tests/browser/package-lock.json "$dir/"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund "${omit[@]}")
}

# web_suite_build: what the web suite (the web test preset) runs on, each
# stage timed: the page in build/web and its zip, the node modules in
# build/web-node, and the tests' programs in build/web-tests.
web_suite_build() {
    local zip
    stage "Web build" build_web "$(warnings_as_errors)"
    stage "Web zip" sh -c 'cd build/web && rm -f pelk-viewer-*-web.zip && cpack'
    zip=$(ls build/web/pelk-viewer-*-web.zip)
    echo "$zip: $(stat -c %s "$zip") bytes"
    stage "puppeteer-core and axe-core (npm ci)" web_node_modules
    stage "Web test driver" preset_build web-tests
}

# clang_configure: the native build with clang in build/clang (the clang
# preset), with the browsers' session and tests where node is there to
# configure them (they compile without the web build; only running them
# needs it). One tree for test.sh's clang build (clang_build) and for
# clang-tidy's compile commands.
clang_configure() {
    local browsers=()
    if command -v node >/dev/null || command -v nodejs >/dev/null; then
        browsers=(-DPELK_WEB_BUILD="$PWD/build/web" -DPELK_WEB_NODE_MODULES="$PWD/build/web-node/node_modules")
    fi
    cmake --preset clang -DPELK_WARNINGS_AS_ERRORS="$(warnings_as_errors)" "${browsers[@]}"
}
clang_build() {
    clang_configure && cmake --build --preset clang -j"$(nproc)"
}

# The style checks, seconds each: ./test.sh runs them where their tools are
# installed, scripts/ci-checks always. Each fails naming what it found and
# the command that mends it.
# The folders of the C++ sources, for these and for the analysers.
cpp_dirs=(src web tests bench tools)

# cpp_sources: the C++ files of those folders, one a line.
cpp_sources() { git ls-files "${cpp_dirs[@]/%//*.cpp}" "${cpp_dirs[@]/%//*.h}"; }

# shell_files: every shell file, one a line: *.sh, and files whose first
# line names bash or sh.
shell_files() {
    local file
    while IFS= read -r file; do
        [[ $file == *.sh ]] || head -n 1 "$file" | grep -Eq '^#!.*\b(ba)?sh\b' ||
            [[ $file == scripts/lib.sh ]] || continue
        echo "$file"
    done < <(git ls-files)
}

# check_format: the C++ sources as .clang-format lays them out.
check_format() {
    local files out
    mapfile -t files < <(cpp_sources)
    ((${#files[@]})) || { echo "no C++ sources found"; return 1; }  # else it reads standard input
    out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) && return 0
    echo "$out"
    mapfile -t files < <(sed -nE 's/^([^: ]+):[0-9]+:[0-9]+: (error|warning):.*/\1/p' <<<"$out" | sort -u)
    echo "Not laid out as .clang-format says. Mend: clang-format -i ${files[*]}"
    return 1
}

# check_shell: shellcheck over every shell file.
check_shell() {
    local files out
    mapfile -t files < <(shell_files)
    ((${#files[@]})) || { echo "no shell files found"; return 1; }
    if out=$(shellcheck -x -f gcc "${files[@]}" 2>&1); then
        echo "shellcheck: ${#files[@]} files clean"
        return 0
    fi
    echo "$out"
    mapfile -t files < <(sed -nE 's/^([^: ]+):[0-9]+:[0-9]+: .*/\1/p' <<<"$out" | sort -u)
    echo "Mend: shellcheck -x -f diff ${files[*]} | git apply (what it can mend itself); the rest by" \
        "hand, as https://www.shellcheck.net/wiki/SCNNNN says of each"
    return 1
}

# check_subjects: every commit's subject since the habit began (this
# commit, the last before it) at most 72 characters, the detail in its
# body, so that git log --oneline reads. Where the history does not reach
# back to it (a shallow clone, a tarball), nothing to check, and it says so:
# a CI service's shallow checkout is no fault of the tree's.
subjects_since=bdd7edfbf7c019f0a9f515b1583fad49a27e7ae7
check_subjects() {
    local LC_ALL=C.UTF-8 hash subject long=()
    if ! git merge-base --is-ancestor "$subjects_since" HEAD 2>/dev/null; then
        echo "no history back to ${subjects_since:0:7}: the commit subjects are not checked"
        return 0
    fi
    while IFS=$'\t' read -r hash subject; do
        ((${#subject} <= 72)) || long+=("$hash ${#subject}: $subject")
    done < <(git log --format='%h%x09%s' "$subjects_since..HEAD")
    ((${#long[@]})) || return 0
    printf '%s\n' "${long[@]}"
    echo "Commit subjects over 72 characters: the detail goes into the body." \
        "Mend: git rebase -i ${subjects_since:0:7}, reword each."
    return 1
}

# "ON" where warnings are errors (CI=true), "OFF" elsewhere: the value of
# PELK_WARNINGS_AS_ERRORS for every build a script makes.
warnings_as_errors() {
    if [[ ${CI:-} == true ]]; then echo ON; else echo OFF; fi
}

# quietly WHAT COMMAND...: runs the command with its output kept aside; shows
# that output and ends the script only if the command fails.
quietly() {
    local what=$1 log status=0
    shift
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if ((status)); then
        cat "$log" >&2
        rm -f "$log"
        echo "Failed: $what" >&2
        exit 1
    fi
    rm -f "$log"
}

# stage WHAT COMMAND...: quietly, then how long it took.
stage() {
    local start=$SECONDS
    quietly "$@"
    echo "$1: $((SECONDS - start)) s"
}

# preset_build PRESET [TARGET...]: configures the tree of a preset of
# CMakePresets.json (warnings as errors under CI) and builds the targets
# named, or else the build preset's own, with a job per core. Each suite has
# its preset and its tree, so that no script changes another suite's tree.
preset_build() {
    local preset=$1 targets=()
    shift
    (($# == 0)) || targets=(--target "$@")
    cmake --preset "$preset" -DPELK_WARNINGS_AS_ERRORS="$(warnings_as_errors)" &&
        cmake --build --preset "$preset" "${targets[@]}" -j"$(nproc)"
}

# start_xvfb [SCREEN]: a private Xvfb on whichever display number is free,
# as DISPLAY from then on; stop_xvfb (in the script's exit trap) ends it.
# -noreset: else the server resets whenever its last client leaves (a poll
# for a window, before the program is there) and fails a connection made
# meanwhile.
xvfb_pid=
start_xvfb() {
    local number
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 2>/dev/null)
    xvfb_pid=$!
    read -r -t 20 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"
}
stop_xvfb() {
    [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
