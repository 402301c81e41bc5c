#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the viewer against two baselines on the same toolkit, window and
# buffers: a clear-only loop and a plain loop sending the viewer's GL calls.
# Usage: ./bench.sh [ROUNDS [SECONDS]]   (default 12 rounds of 2 seconds per program)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# shellcheck source=scripts/lib.sh
. scripts/lib.sh
ensure_parts bench
# The bench preset's tree.
dir=build/bench
quietly "the benchmark's build" preset_build bench

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$dir/bench/pelk_bench" "$PWD/$dir/bench/pelk_frame_counter.so" "$dir/pelk-viewer" \
    "$dir/bench/pelk_plain_loop" "$dir/bench/pelk_clear_loop" "$@"
