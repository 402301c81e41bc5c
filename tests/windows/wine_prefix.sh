#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wine prefix the Windows tests run in.
#   wine_prefix.sh make PREFIX   makes it, unless a complete one is there
#   wine_prefix.sh stop PREFIX   ends its wineserver and the programs under it
set -euo pipefail
(($# == 2)) || { echo "usage: $0 make|stop PREFIX" >&2; exit 2; }
export WINEPREFIX=$2 WINEDEBUG=-all
case $1 in
make)
    [[ -f $WINEPREFIX/.complete ]] && exit 0
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    # No X server is needed to make it, and none is started.
    env -u DISPLAY wineboot -i
    wineserver -w
    touch "$WINEPREFIX/.complete"
    ;;
stop)
    [[ -d $WINEPREFIX ]] || exit 0
    wineserver -k 2>/dev/null || true
    ;;
*) echo "usage: $0 make|stop PREFIX" >&2; exit 2 ;;
esac
