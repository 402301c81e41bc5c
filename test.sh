#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds pelk-viewer and runs its tests through CTest. The tests start the
# X servers and the window managers they need themselves.
#
#   ./test.sh              the native suite (a minute or two)
#   ./test.sh --windows    also the Windows build, tested under Wine
#   ./test.sh --desktops   also the matrix of Linux desktops, X11 and Wayland
#   ./test.sh --web        also the web page, built with emscripten, in Chromium
#   ./test.sh --all        all of these
#
# Other arguments go to ctest (for example -R Echo). With CI=true, warnings
# are errors and the checks of scripts/ci-checks run too.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

windows=false
desktops=false
web=false
ctest_args=()
for arg in "$@"; do
    case $arg in
    --windows) windows=true ;;
    --desktops) desktops=true ;;
    --web) web=true ;;
    --all) windows=true desktops=true web=true ;;
    *) ctest_args+=("$arg") ;;
    esac
done

# Everything the chosen suites need, in one apt round before any build.
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
parts=(native)
[[ ${CI:-} == true ]] && parts+=(checks package)
$desktops && parts+=(desktops)
$windows && parts+=(windows)
$web && parts+=(web)
ensure_parts "${parts[@]}"

jobs=$(nproc)
quietly "the build in build" cmake_build build all -DBUILD_TESTING=ON
# The code must build cleanly with clang too, where it is installed.
if command -v clang++ >/dev/null; then
    quietly "the build in build/clang" cmake_build build/clang all -DBUILD_TESTING=ON \
        -DCMAKE_CXX_COMPILER=clang++
fi

(cd build && ctest --output-on-failure --no-tests=error -j"$jobs" -LE '^(desktops|windows|valgrind|web)$' \
    "${ctest_args[@]}")

if [[ ${CI:-} == true ]]; then
    scripts/ci-checks
    scripts/test-package
fi
if $desktops; then
    scripts/test-desktops "${ctest_args[@]}"
fi
if $windows; then
    scripts/test-windows "${ctest_args[@]}"
fi
if $web; then
    scripts/test-web "${ctest_args[@]}"
fi
