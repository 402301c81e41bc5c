#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the web page's budgets (its files' size, its first frame, the
# frames it draws, its time a frame against a plain WebGL page's) in
# Chromium, Firefox and WebKitGTK, each headed on a private Xvfb; builds the
# page first. Ends with status 1 where the page misses its goals against the
# plain page (bench/web.js: goals).
# Usage: ./bench-web.sh [LOADS [SECONDS [ENGINE...]]]
#        (default 5 loads, 10 seconds of frames, chromium firefox webkit)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
ensure_parts web
quietly "the web build" build_web OFF
quietly "puppeteer-core, axe-core and lighthouse (npm ci)" web_node_modules bench
trap stop_xvfb EXIT
start_xvfb 1600x1200x24
echo "$(date -u +%Y-%m-%d), $(nproc) cores"
NODE_PATH=$PWD/build/web-bench-node/node_modules PUPPETEER_SKIP_DOWNLOAD=1 \
    node bench/web.js build/web "$@"
