#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The web page's icon is what its link says: generated/favicon.html, which
# web/shell.html puts into the page's head, holds a PNG of the size its
# sizes attribute names, 32x32, and that PNG is data/icons/32x32/pelk-viewer.png
# byte for byte, the picture the desktop's icons are made from too.
# Usage: favicon_test.py SOURCE_DIR
import base64
import binascii
import os
import re
import struct
import sys

SIZE = 32  # the page's icon, in pixels each way
root = sys.argv[1]
favicon = "generated/favicon.html"
picture = f"data/icons/{SIZE}x{SIZE}/pelk-viewer.png"


def read(path, mode="r"):
    with open(os.path.join(root, path), mode) as f:
        return f.read()


def fail(why):
    print(f"FAIL: {why}", file=sys.stderr)
    sys.exit(1)


if "@PELK_FAVICON@" not in read("web/shell.html").split("</head>")[0]:
    fail("web/shell.html's head does not carry the icon (@PELK_FAVICON@)")
link = re.search(r'<link rel="icon" type="image/png" sizes="(\d+)x(\d+)"'
                 r' href="data:image/png;base64,([^"]*)">', read(favicon))
if not link:
    fail(f"{favicon} holds no <link rel=\"icon\"> with a PNG data URL and its sizes")
try:
    png = base64.b64decode(link.group(3), validate=True)
except binascii.Error as e:
    fail(f"{favicon}: the data URL is not base64: {e}")
if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
    fail(f"{favicon}: the data URL holds no PNG")
width, height = struct.unpack(">II", png[16:24])
said = (int(link.group(1)), int(link.group(2)))
problems = []
if said != (SIZE, SIZE):
    problems.append(f"its link says {said[0]}x{said[1]}, not {SIZE}x{SIZE}")
if (width, height) != said:
    problems.append(f"its picture is {width}x{height}, while its link says {said[0]}x{said[1]}")
if png != read(picture, "rb"):
    problems.append(f"its picture is not {picture}")
if problems:
    fail(f"{favicon}: " + "; ".join(problems))
print(f"{favicon}: a {SIZE}x{SIZE} PNG, as its link says, the same bytes as {picture}")
