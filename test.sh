#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds pelk-viewer and runs its tests through CTest. The tests start the
# X servers and the window managers they need themselves.
#
#   ./test.sh              the native suite (a minute or two)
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

windows=false
arm64=false
desktops=false
drivers=false
web=false
ctest_args=()
for arg in "$@"; do
    case $arg in
    --windows) windows=true ;;
    --arm64) arm64=true ;;
    --desktops) desktops=true ;;
    --drivers) drivers=true ;;
    --web) web=true ;;
    --all) windows=true arm64=true desktops=true drivers=true web=true ;;
    *) ctest_args+=("$arg") ;;
    esac
done

# Everything the chosen suites need, in one apt round before any build.
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
# CI also builds with clang and runs the checks; a newcomer's run builds
# with clang where it is installed.
parts=(native)
[[ ${CI:-} == true ]] && parts+=(clang checks package)
$desktops && parts+=(desktops)
$drivers && parts+=(drivers)
$windows && parts+=(windows)
$arm64 && parts+=(arm64)
$web && parts+=(web)
started=$SECONDS
stage_start=$SECONDS
stage_done() {  # stage_done NAME: how long the stage that just ended took
    echo "== $1: $((SECONDS - stage_start)) s (all so far: $((SECONDS - started)) s)"
    stage_start=$SECONDS
}
ensure_parts "${parts[@]}"
stage_done "packages (${parts[*]})"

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

if [[ ${CI:-} == true ]]; then
    scripts/ci-checks
    stage_done "checks"
    scripts/test-package
    stage_done "package"
fi
if $desktops; then
    scripts/test-desktops "${ctest_args[@]}"
    stage_done "desktops"
fi
if $drivers; then
    scripts/test-drivers "${ctest_args[@]}"
    stage_done "drivers"
fi
if $windows; then
    scripts/test-windows "${ctest_args[@]}"
    stage_done "windows"
fi
if $arm64; then
    scripts/test-arm64 "${ctest_args[@]}"
    stage_done "arm64"
fi
if $web; then
    scripts/test-web "${ctest_args[@]}"
    stage_done "web"
fi
