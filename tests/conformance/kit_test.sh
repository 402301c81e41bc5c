#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conformance kit, checked itself. On a good build or page every
# behaviour it lists passes. On one broken in one behaviour, that one fails
# with what was expected and what was seen, and every other passes. A page
# is served on 127.0.0.1 (scripts/serve-web) for the run; the broken one is
# a copy of it with a script put in ahead of its own. The command line
# refuses what the kit cannot run, each refusal with its own status.
# Usage: kit_test.sh passes KIT TARGET [KIT_ARG...]
#        kit_test.sh fails KIT TARGET BEHAVIOUR TEXT [KIT_ARG...]
#        kit_test.sh page-passes KIT SERVE_WEB FOLDER [KIT_ARG...]
#        kit_test.sh page-fails KIT SERVE_WEB FOLDER BEHAVIOUR TEXT [KIT_ARG...]
#        kit_test.sh command-line KIT pages|no-pages
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
(($# >= 2)) || fail "usage: $0 passes|fails|page-passes|page-fails|command-line KIT ..."
mode=$1 kit=$2
shift 2
work=$(mktemp -d)
server=
trap '[[ -z $server ]] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# kit ARG...: the kit's output in $work/out and $work/err, its status in $status.
kit() {
    status=0
    "$kit" "$@" >"$work/out" 2>"$work/err" || status=$?
}

# check_run TARGET BROKEN TEXT [KIT_ARG...]: one line for each behaviour the
# kit lists, PASS, but FAIL with TEXT for BROKEN (none if empty); then the
# counts, and the status.
check_run() {
    local target=$1 broken=$2 text=$3 names name line passed=0 failed=0
    shift 3
    mapfile -t names < <("$kit" --gtest_list_tests "$@" "$target" |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
    ((${#names[@]})) || fail "the kit lists no behaviour for $target"
    kit "$@" "$target"
    cat "$work/out" "$work/err"
    ! grep -q '^\[' "$work/out" || fail "GoogleTest's own lines in the kit's output"
    for name in "${names[@]}"; do
        line=$(awk -v n="$name" 'index($0, "PASS  " n " ") == 1 || index($0, "FAIL  " n " ") == 1' \
            "$work/out")
        [[ -n $line && $line != *$'\n'* ]] || fail "$name: expected one line, seen: ${line:-none}"
        if [[ $name == "$broken" ]]; then
            [[ $line == FAIL* && $line == *"$text"* ]] || fail "$name: expected FAIL with \"$text\", seen: $line"
            ((++failed))
        else
            [[ $line == PASS* ]] || fail "$name: expected PASS, seen: $line"
            ((++passed))
        fi
    done
    [[ -z $broken ]] || ((failed == 1)) || fail "$broken is not among the behaviours: ${names[*]}"
    line=$(tail -n 1 "$work/out")
    [[ $line == "$passed passed, $failed failed" ]] ||
        fail "the closing line: expected \"$passed passed, $failed failed\", seen \"$line\""
    ((status == (failed ? 1 : 0))) || fail "exit status: expected $((failed ? 1 : 0)), seen $status"
}

# not_held TEXT: the kit said once that a behaviour is not held, and why.
not_held() {
    (($(grep -cF "not held $1" "$work/out") == 1)) || fail "expected one line \"not held $1\""
}

# check_page BROKEN TEXT [KIT_ARG...]: the run on the page at $url; it
# says once that a page has no window for a window manager to close.
check_page() {
    check_run "$url" "$@"
    not_held "for a page: Window.ClosedByTheWindowManager: "
    ! grep -q '^PASS  WebKit/' "$work/out" || not_held "in WebKit: Window.F11FullScreenAndBack: "
}

# serve FOLDER: the folder on 127.0.0.1 on a free port, as a person serves
# the web build, its page's address in $url. The server sees no display, so
# that it opens no browser of its own.
serve() {
    local line
    exec 3< <(exec env -u DISPLAY -u WAYLAND_DISPLAY "$serve_web" "$1")
    server=$!
    read -r -t 20 line <&3 || fail "$serve_web did not start"
    url=$(grep -o 'http://[^ ]*' <<<"$line") || fail "no address in: $line"
}

# broken_copy FOLDER: a copy of the page whose End key never reaches the
# viewer (a script ahead of the page's own takes it away first), in
# $work/broken.
broken_copy() {
    cp -r "$1" "$work/broken"
    local drop="<script>for (const type of ['keydown', 'keyup'])
  addEventListener(type, (e) => { if (e.key === 'End') e.stopImmediatePropagation(); }, true);</script>"
    python3 - "$work/broken/pelk-viewer.html" "$drop" <<'PY'
import sys
path, script = sys.argv[1], sys.argv[2]
html = open(path, encoding='utf-8').read()
assert '<head>' in html, 'no <head> in the page'
open(path, 'w', encoding='utf-8').write(html.replace('<head>', '<head>' + script, 1))
PY
}

# refuses STATUS TEXT ARG...: the kit, given ARG..., ends with STATUS at once,
# saying TEXT on standard error.
refuses() {
    local expected=$1 text=$2
    shift 2
    kit "$@"
    ((status == expected)) || fail "pelk-conformance $*: expected status $expected, seen $status"
    grep -qF -- "$text" "$work/err" ||
        fail "pelk-conformance $*: expected \"$text\" on standard error, seen \"$(cat "$work/err")\""
    echo "pelk-conformance $*: status $status, $(head -n 1 "$work/err")"
}

case $mode in
passes) check_run "$1" "" "" "${@:2}" ;;
fails) check_run "$1" "$2" "$3" "${@:4}" ;;
page-passes)
    serve_web=$1
    serve "$2"
    check_page "" "" "${@:3}"
    ;;
page-fails)
    serve_web=$1
    broken_copy "$2"
    serve "$work/broken"
    check_page "$3" "$4" "${@:5}"
    ;;
command-line)
    page=http://127.0.0.1:9/pelk-viewer.html
    touch "$work/plain"
    refuses 2 usage
    refuses 2 usage "$kit" "$kit"
    refuses 2 "no such file" "$work/missing"
    refuses 2 "not executable" "$work/plain"
    refuses 2 "no such file" "$work/missing.exe"
    refuses 2 "not a page's URL" ftp://127.0.0.1/pelk-viewer.html
    refuses 2 "not a page's URL" http:///pelk-viewer.html
    refuses 2 'unknown engine "opera"' --engine=opera "$page"
    refuses 2 "--engine is for a page's URL" --engine=firefox "$kit"
    case $1 in
    pages) ;;
    no-pages) refuses 3 "built without the browsers' session" "$page" ;;
    *) fail "command-line: expected pages or no-pages, seen $1" ;;
    esac
    ;;
*) fail "unknown mode: $mode" ;;
esac
