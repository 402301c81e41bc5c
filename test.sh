#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds pelk-viewer and runs its tests through CTest. The tests start the
# X servers and the window managers they need themselves.
#
#   ./test.sh              the style checks, then the native suite (a minute or two)
#   ./test.sh --windows    also the Windows build, tested under Wine
#   ./test.sh --arm64      also the arm64 build and .deb, tested under qemu
#   ./test.sh --desktops   also the matrix of Linux desktops, X11 and Wayland
#   ./test.sh --drivers    also the matrix of Mesa drivers and X servers
#   ./test.sh --web        also the web page, built with emscripten, in Chromium
#   ./test.sh --all        all of these
#
# Other arguments go to ctest (for example -R Echo). With CI=true, warnings
# are errors and the checks of scripts/ci-checks run too.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# What runs after the native suite, a row each, in the order it runs: its
# name (the option --NAME, and its stage's), when (ci: always under
# CI=true; option: where asked for), the parts of scripts/lib.sh whose
# packages it needs (a comma between two), and its command; an option's
# command also gets ctest's arguments. The checks' clang part brings CI's
# clang build with it.
stages=(
    # name    when    parts          command
    "checks   ci      clang,checks   scripts/ci-checks"
    "package  ci      package        scripts/test-package"
    "desktops option  desktops       scripts/test-desktops"
    "drivers  option  drivers        scripts/test-drivers"
    "windows  option  windows        scripts/test-windows"
    "arm64    option  arm64          scripts/test-arm64"
    "web      option  web            scripts/test-web"
)
# fields ROW: the row's name, when and parts in $name, $when and $needs,
# its command in the array $command.
fields() {
    read -r name when needs _ <<<"$1"
    read -ra command <<<"$1"
    command=("${command[@]:3}")
}
declare -A asked=()
ctest_args=()
for arg in "$@"; do
    option=false
    for row in "${stages[@]}"; do
        fields "$row"
        if [[ $when == option && ($arg == "--$name" || $arg == --all) ]]; then
            asked[$name]=true
            option=true
        fi
    done
    $option || ctest_args+=("$arg")
done
chosen=()
for row in "${stages[@]}"; do
    fields "$row"
    if [[ ($when == ci && ${CI:-} == true) || -n ${asked[$name]:-} ]]; then
        chosen+=("$row")
    fi
done

# Everything the chosen stages need, in one apt round before any build.
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
parts=(native)
for row in "${chosen[@]}"; do
    fields "$row"
    IFS=, read -ra more <<<"$needs"
    parts+=("${more[@]}")
done
started=$SECONDS
stage_start=$SECONDS
stage_done() {  # stage_done NAME: how long the stage that just ended took
    echo "== $1: $((SECONDS - stage_start)) s (all so far: $((SECONDS - started)) s)"
    stage_start=$SECONDS
}
ensure_parts "${parts[@]}"
stage_done "packages (${parts[*]})"

# The style checks, seconds each, where their tools are installed (under
# CI=true, scripts/ci-checks runs them with the analysers). Each names
# the command that mends what it finds.
if [[ ${CI:-} != true ]]; then
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        for check in format:clang-format shell:shellcheck subjects:git; do
            if command -v "${check#*:}" >/dev/null; then
                quietly "the ${check%%:*} check" "check_${check%%:*}"
            else
                echo "${check#*:} is not installed: the ${check%%:*} check is left out (CI runs it)."
            fi
        done
    else
        echo "Not a git checkout: the style checks are left out."
    fi
    stage_done "style"
fi

jobs=$(nproc)
# The native preset's tree, build/ (CMakePresets.json): each other suite
# has a tree of its own.
quietly "the build in build" preset_build native
stage_done "build"
# The code must build cleanly with clang too (CI installs it).
if command -v clang++ >/dev/null; then
    quietly "the build in build/clang" clang_build
    stage_done "clang build"
else
    echo "clang++ is not installed: the clang build is left out (CI=true installs and builds it)."
fi

ctest --preset native -j"$jobs" "${ctest_args[@]}"
stage_done "native suite"

for row in "${chosen[@]}"; do
    fields "$row"
    [[ $when == ci ]] || command+=("${ctest_args[@]}")
    "${command[@]}"
    stage_done "$name"
done
