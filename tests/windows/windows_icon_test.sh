#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows icon in the tree is what scripts/render-icons packs from the
# PNGs beside it, byte for byte, so it cannot drift from the Linux icons:
# 16, 32, 48 and 256 pixels, each a 32-bit image with alpha.
# Usage: windows_icon_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
require_commands icotool

ico=data/icons/pelk-viewer.ico
scripts/render-icons --pack "$work/packed.ico"
cmp "$ico" "$work/packed.ico" ||
    fail "$ico is not what the PNGs pack into: run scripts/render-icons --pack (the windows-icon target)"
sizes=$(icotool --list "$ico" | sed -n 's/.*--width=\([0-9]*\) --height=\1 --bit-depth=32 .*/\1/p' | tr '\n' ' ')
[[ $sizes == "16 32 48 256 " ]] || fail "$ico holds 32-bit images of: ${sizes:-none}; listing: $(icotool --list "$ico")"
echo "$ico: ${sizes}pixels, as packed from the PNGs"
