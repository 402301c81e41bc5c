#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the web page's budgets (its files' size, its first frame, the
# frames it draws) in headless Chromium; builds the page first.
# Usage: ./bench-web.sh [LOADS [SECONDS]]   (default 5 loads, 10 seconds of frames)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
ensure_parts web
quietly "the web build" build_web OFF
quietly "playwright-core (npm ci)" web_node_modules
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(chromium --version 2>/dev/null | head -n 1)"
NODE_PATH=$PWD/build/web-node/node_modules PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
    node bench/web.js build/web "$@"
