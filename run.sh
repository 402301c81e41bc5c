#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds pelk-viewer and starts it. Arguments go to the toolkit (for
# example -display :1). Without a display, the viewer runs for a few
# seconds on a virtual X server and leaves a screenshot.
#
#   ./run.sh --web   builds the web page and serves it on 127.0.0.1 on a free
#                    port until Ctrl+C; opens it where a browser and a display are
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

if [[ ${1:-} == --web ]]; then
    ensure_parts web
    quietly "the web build" build_web OFF
    exec python3 scripts/serve-web build/web
fi

headless=false
[[ -n ${DISPLAY:-} ]] || headless=true
for arg in "$@"; do [[ $arg == -display ]] && headless=false; done

parts=()
$headless && parts+=(headless)
ensure_parts "${parts[@]}"
quietly "the build of pelk-viewer" preset_build native pelk-viewer

if ! $headless; then
    exec build/pelk-viewer "$@"
fi

# No display: a private Xvfb on whichever display number is free.
viewer_pid=
cleanup() {
    [[ -z $viewer_pid ]] || kill "$viewer_pid" 2>/dev/null || true
    stop_xvfb
    wait 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb 1280x1024x24
build/pelk-viewer "$@" >build/pelk-viewer.out 2>&1 &
viewer_pid=$!

window=
for _ in $(seq 100); do
    window=$(xwininfo -name "01~ Pelk Viewer" 2>/dev/null | awk '/Window id:/ {print $4}') || true
    [[ -n $window ]] && break
    kill -0 "$viewer_pid" 2>/dev/null || { cat build/pelk-viewer.out >&2; exit 1; }
    sleep 0.1
done
[[ -n $window ]] || { echo "The viewer's window did not appear" >&2; exit 1; }
sleep 3
shot=$PWD/build/pelk-viewer.png
import -window "$window" -depth 8 "$shot"
echo "No display: ran pelk-viewer on a virtual X server ($DISPLAY) for 3 seconds."
echo "Screenshot: $shot"
