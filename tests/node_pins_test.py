#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The browsers' node modules install with `npm ci` from the lockfile on any
# machine, Debian 12's own npm 9 among them: every dependency in the
# lockfile asks for a version or a range, never a dist-tag such as "latest"
# (npm ci checks a tag against the registry, so the lockfile falls out of
# step once a newer release is out), package.json has no "overrides" (npm 9
# fails to read the lockfile beside them), and the lockfile's own entry
# lists the dependencies package.json names, as package.json pins them.
# Usage: node_pins_test.py SOURCE_DIR
import json
import os
import re
import sys

from tree_check import report

root = sys.argv[1]
folder = "tests/browser"
# A version asked for as a bare word is a dist-tag; "x" alone is the range
# "any".
TAG = re.compile(r"[A-Za-z][A-Za-z0-9._-]*")
KINDS = ("dependencies", "devDependencies", "optionalDependencies", "peerDependencies")


def read(name):
    with open(os.path.join(root, folder, name), encoding="utf-8") as f:
        return json.load(f)


package, lock = read("package.json"), read("package-lock.json")
faults = []
if "overrides" in package:
    faults.append(f"{folder}/package.json has \"overrides\", which Debian 12's npm 9 cannot "
                  "read beside the lockfile")
own = lock.get("packages", {}).get("", {})
for kind in ("dependencies", "devDependencies"):
    if package.get(kind, {}) != own.get(kind, {}):
        faults.append(f"{folder}/package-lock.json's {kind} {own.get(kind, {})} are not package.json's "
                      f"{package.get(kind, {})}: the lockfile is out of date")
for path, entry in sorted(lock.get("packages", {}).items()):
    for kind in KINDS:
        for name, wanted in sorted(entry.get(kind, {}).items()):
            if TAG.fullmatch(wanted) and wanted not in ("x", "X"):
                faults.append(f"{folder}/package-lock.json: {path or 'the project'} asks for "
                              f"{name}@{wanted}, a tag, not a version")
sys.exit(report(faults, f"{folder}: {len(lock.get('packages', {}))} locked packages, "
                        "each asking for versions alone"))
