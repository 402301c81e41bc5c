#!/bin/sh
# SPDX-License-Identifier: MIT
# An arm64 build of the viewer run here under qemu's user-mode emulator, as
# the tests start it (PELK_VIEWER names this script, or the wrapper that
# tests/arm64/CMakeLists.txt makes to call it): PELK_ARM64_VIEWER names the
# arm64 program, the arguments are the viewer's. The emulator is started by
# name, never registered with the kernel (binfmt_misc is machine-wide).
# sh, not bash: started with a standard descriptor closed, bash leaves this
# script open on it, and the viewer would find that descriptor taken.
set -eu
# A library preloaded for the viewer (apitrace's tracer) is named by its
# path among the machine's x86-64 libraries; the arm64 program takes its
# arm64 build, from the same place in the arm64 library folder.
if [ -n "${LD_PRELOAD:-}" ]; then
    LD_PRELOAD=$(printf '%s\n' "$LD_PRELOAD" | sed 's|/x86_64-linux-gnu/|/aarch64-linux-gnu/|g')
    export LD_PRELOAD
fi
exec qemu-aarch64-static "${PELK_ARM64_VIEWER:?names the arm64 pelk-viewer to run}" "$@"
