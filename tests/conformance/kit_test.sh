#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conformance kit, checked itself through scripts/conformance, its
# documented entry point (PELK_CONFORMANCE_KIT names the kit built here, so
# that nothing is installed or built). On a good build or page every
# behaviour it lists passes, or is not held where the target has not what
# it needs. On a target that is wrong in one way the kit says so once: a
# first look that fails in one line, a file that is no program in one line
# on standard error, a behaviour that fails on its own line, with those
# that wait on it skipped and every other passing. A page is served on
# 127.0.0.1 (scripts/serve-web) for the run; the broken one is a copy of it
# with a script put in ahead of its own.
# Usage: kit_test.sh passes KIT TARGET [KIT_ARG...]
#        kit_test.sh grades KIT TARGET STATUS SAYS FAILS SKIPS [KIT_ARG...]
#        kit_test.sh bare-name KIT VIEWER
#        kit_test.sh page-passes KIT FOLDER [KIT_ARG...]
#        kit_test.sh page-fails KIT FOLDER BEHAVIOUR TEXT [KIT_ARG...]
#        kit_test.sh command-line KIT pages|no-pages
# TARGET @NAME is a file made here: @directory, @missing, @plain (not
# executable), @text (executable, but text), @text.exe, @hangs (a script
# that runs on and opens no window); or a page's URL: @unserved (a port
# where nothing listens), @plain_page (plain_page.html served, a page
# without the viewer), @no_status=FOLDER (FOLDER's page served, without
# its exit status). FAILS and SKIPS are ;-lists of patterns of behaviours'
# names; a KIT_ARG @json is a file here, whose JSON is then held to the
# lines printed.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
(($# >= 2)) || fail "usage: $0 passes|grades|bare-name|page-passes|page-fails|command-line KIT ..."
mode=$1
export PELK_CONFORMANCE_KIT=$2
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
conformance=$root/scripts/conformance
serve_web=$root/scripts/serve-web
work=$(mktemp -d)
server=
trap '[[ -z $server ]] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# The sanitizer build's kit loads the GL driver (to read a window's GLX
# visual), which must stay loaded until the leak check at its exit: it gets
# the viewer's preload too.
preload=${PELK_VIEWER_PRELOAD:-}

# kit ARG...: the kit's output in $work/out and $work/err, its status in
# $status, how long it took in $took (seconds).
kit() {
    local start=$SECONDS
    status=0
    LD_PRELOAD=$preload "$conformance" "$@" >"$work/out" 2>"$work/err" || status=$?
    took=$((SECONDS - start))
}

# made TARGET: the file or the page a @NAME target names, made (or
# served) here, in $target; any other as it is.
made() {
    target=$work/${1#@}
    case $1 in
    @directory) mkdir -p "$target" ;;
    @missing) ;;
    @plain) touch "$target" ;;
    @text | @text.exe) printf 'a text file\n' >"$target" && chmod +x "$target" ;;
    @hangs) printf '#!/bin/sh\nexec sleep 60\n' >"$target" && chmod +x "$target" ;;
    @unserved)
        target=http://127.0.0.1:$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')/pelk-viewer.html
        ;;
    @plain_page)
        mkdir "$work/plain_page"
        cp "$root/tests/conformance/plain_page.html" "$work/plain_page/pelk-viewer.html"
        serve "$work/plain_page"
        target=$url
        ;;
    @no_status=*)
        edited_copy "${1#@no_status=}" 'document.body.dataset.exitStatus = code;' ''
        serve "$work/edited"
        target=$url
        ;;
    @*) fail "no such made target: $1" ;;
    *) target=$1 ;;
    esac
}

# matches NAME PATTERNS: NAME matches one of the ;-list of patterns.
matches() {
    local pattern patterns
    IFS=';' read -ra patterns <<<"$2"
    for pattern in "${patterns[@]}"; do
        # shellcheck disable=SC2053  # a pattern on purpose
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}

# first_line TARGET: the kit's first line names the file graded, whole.
first_line() {
    local path line
    path=$(realpath "$1")
    line="Checking $path ($(stat -c %s "$path") bytes, SHA-256 $(sha256sum <"$path" | cut -d' ' -f1)) "
    [[ $(head -n 1 "$work/out") == "$line"* ]] ||
        fail "the first line: expected \"$line...\", seen \"$(head -n 1 "$work/out")\""
}

# check_run TARGET FAILS SKIPS [KIT_ARG...]: one line for each behaviour
# the kit lists: FAIL for those FAILS names, SKIP for those SKIPS names,
# PASS for every other; then the counts (the toolkit's apart), the status
# (the toolkit's behaviour changes none) and, with --json @json, the same
# in the JSON.
check_run() {
    local target=$1 fails=$2 skips=$3 names name line verdict
    local -a counts=(0 0 0 0 0 0) # passed, failed, not held; the toolkit's the same
    shift 3
    local args=("$@")
    args=("${args[@]//@json/$work/kit.json}")
    mapfile -t names < <("$PELK_CONFORMANCE_KIT" --gtest_list_tests "${args[@]}" "$target" |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
    ((${#names[@]})) || fail "the kit lists no behaviour for $target"
    kit "${args[@]}" "$target"
    cat "$work/out" "$work/err"
    ! grep -q '^\[' "$work/out" || fail "GoogleTest's own lines in the kit's output"
    for name in "${names[@]}"; do
        line=$(awk -v n="$name" 'index($0, n " ") == 7' "$work/out")
        [[ -n $line && $line != *$'\n'* ]] || fail "$name: expected one line, seen: ${line:-none}"
        verdict=PASS
        if matches "$name" "$fails"; then verdict=FAIL; elif matches "$name" "$skips"; then verdict=SKIP; fi
        [[ $line == "$verdict  "* ]] || fail "$name: expected $verdict, seen: $line"
        local at=0
        [[ $name == *Toolkit.* ]] && at=3
        case $verdict in PASS) ;; FAIL) ((at += 1)) ;; SKIP) ((at += 2)) ;; esac
        ((++counts[at]))
    done
    local closing="${counts[0]} passed, ${counts[1]} failed, ${counts[2]} not held"
    ((counts[3] + counts[4] + counts[5] == 0)) ||
        closing+="; left to the toolkit: ${counts[3]} passed, ${counts[4]} failed, ${counts[5]} not held"
    line=$(tail -n 1 "$work/out")
    [[ $line == "$closing" ]] || fail "the closing line: expected \"$closing\", seen \"$line\""
    ((status == (counts[1] ? 1 : 0))) || fail "exit status: expected $((counts[1] ? 1 : 0)), seen $status"
    [[ ! -e $work/kit.json ]] || json_as_printed
}

# json_as_printed: the JSON file holds each behaviour as printed: its
# verdict and its failures' lines, expected and seen apart where the line
# says "CASE: expected E, seen S".
json_as_printed() {
    python3 - "$work/kit.json" "$work/out" <<'PY'
import json, re, sys
report = json.load(open(sys.argv[1], encoding='utf-8'))
lines = open(sys.argv[2], encoding='latin-1').read().split('\n')
verdicts = {'PASS': 'pass', 'FAIL': 'fail', 'SKIP': 'not held'}
printed = {}
for i, line in enumerate(lines):
    m = re.match(r'(PASS|FAIL|SKIP)  (\S+) ', line)
    if m:
        rest = [line]
        while i + 1 < len(lines) and lines[i + 1].startswith(' ' * 8):
            i += 1
            rest.append(lines[i].strip())
        printed[m.group(2)] = (m.group(1), rest)
seen = {b['name']: b for b in report['behaviours']}
assert set(seen) == set(printed), f'behaviours: JSON {sorted(seen)}, printed {sorted(printed)}'
for name, (verdict, rest) in printed.items():
    b = seen[name]
    assert b['verdict'] == verdicts[verdict], f'{name}: JSON {b["verdict"]}, printed {verdict}'
    if verdict == 'FAIL':
        messages = [f['message'] for f in b['seen']]
        assert rest[0].endswith(': ' + messages[0]) and rest[1:] == messages[1:], \
            f'{name}: JSON {messages}, printed {rest}'
        for f in b['seen']:
            if ': expected ' in f['message'] and ', seen ' in f['message']:
                assert 'expected' in f and 'seen' in f, f'{name}: no expected and seen in {f}'
for f in [f for b in report['behaviours'] if b['verdict'] == 'fail' for f in b['seen']]:
    print('JSON:', json.dumps(f))
PY
}

# not_held TEXT: the kit said once that a behaviour is not held, and why.
not_held() {
    (($(grep -cF "not held $1" "$work/out") == 1)) || fail "expected one line \"not held $1\""
}

# What a page is not held to: a window of its own, and F11 in WebKitGTK.
page_skips="*/Window.ClosedByTheWindowManager;*/Window.OpensAtItsPlace;*/Window.SingleBufferedRgbaWithDepth;WebKit/Window.F11FullScreenAndBack"

# check_page FAILS [KIT_ARG...]: the run on the page at $url.
check_page() {
    local fails=$1
    shift
    check_run "$url" "$fails" "$page_skips" "$@"
    ! grep -q '^SKIP  WebKit/' "$work/out" || not_held "in WebKit: "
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

# edited_copy FOLDER TEXT NEW: a copy of the page in $work/edited, its
# first TEXT made NEW.
edited_copy() {
    cp -r "$1" "$work/edited"
    python3 - "$work/edited/pelk-viewer.html" "$2" "$3" <<'PY'
import sys
path, text, new = sys.argv[1:]
html = open(path, encoding='utf-8').read()
assert text in html, f'no {text} in the page'
open(path, 'w', encoding='utf-8').write(html.replace(text, new, 1))
PY
}

# broken_copy FOLDER: a copy of the page whose End key never reaches the
# viewer (a script ahead of the page's own takes it away first).
broken_copy() {
    edited_copy "$1" '<head>' "<head><script>for (const type of ['keydown', 'keyup'])
  addEventListener(type, (e) => { if (e.key === 'End') e.stopImmediatePropagation(); }, true);</script>"
}

# refuses STATUS TEXT ARG...: the kit, given ARG..., ends with STATUS at
# once, saying TEXT in one line on standard error and nothing on standard
# output.
refuses() {
    local expected=$1 text=$2
    shift 2
    kit "$@"
    ((status == expected)) || fail "conformance $*: expected status $expected, seen $status"
    grep -qF -- "$text" "$work/err" ||
        fail "conformance $*: expected \"$text\" on standard error, seen \"$(cat "$work/err")\""
    if (($(wc -l <"$work/err") != 1)) || [[ -s $work/out ]]; then
        fail "conformance $*: expected one line, seen: $(cat "$work/out" "$work/err")"
    fi
    ((took <= 5)) || fail "conformance $*: took $took s"
    echo "conformance $*: status $status, $(cat "$work/err")"
}

case $mode in
passes)
    # A Windows build is not held to the keyboard layouts (under Wine they
    # are Wine's).
    skips=
    [[ $1 != *.exe ]] || skips=Toolkit.KeyboardLayouts
    check_run "$1" "" "$skips" "${@:2}"
    [[ -z $skips ]] || not_held "for a Windows build: "
    ;;
grades)
    made "$1"
    # CMake hands a semicolon of a test's argument over escaped.
    expected=$2 says=${3//\\;/;} fails=$4 skips=$5
    shift 5
    if ((expected == 2)); then
        refuses 2 "$says" "$@" "$target"
    elif [[ -z $fails ]]; then
        # The first look: the first line, then one, within 30 s (a page's
        # within 60 s).
        args=("${@//@json/$work/kit.json}")
        kit "${args[@]}" "$target"
        cat "$work/out" "$work/err"
        ((status == expected)) || fail "expected status $expected, seen $status"
        (($(wc -l <"$work/out") == 2)) || fail "expected two lines, seen: $(cat "$work/out")"
        limit=30
        if [[ $target == *://* ]]; then
            limit=60
            [[ $(head -n 1 "$work/out") == "Checking $target "* ]] ||
                fail "the first line: expected \"Checking $target ...\", seen \"$(head -n 1 "$work/out")\""
        else
            first_line "$target"
        fi
        line=$(tail -n 1 "$work/out")
        [[ $line == *"$says"* ]] || fail "expected \"$says\", seen \"$line\""
        ((took <= limit)) || fail "the first look took $took s"
        [[ ! -e $work/kit.json ]] || python3 - "$work/kit.json" "$line" <<'PY'
import json, sys
report = json.load(open(sys.argv[1], encoding='utf-8'))
assert report['preflight'] == {'verdict': 'fail', 'diagnosis': sys.argv[2].split(': ', 1)[1]}, report
assert report['behaviours'] == [], report
PY
    else
        check_run "$target" "$fails" "$skips" "$@"
        first_line "$target"
        grep -qF -- "$says" "$work/out" || fail "expected \"$says\" in the output"
    fi
    ;;
bare-name)
    # A name without a slash is the file in the current folder, whatever
    # of that name comes first on PATH (there, one that fails at once).
    mkdir "$work/bin" "$work/here"
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/viewer"
    chmod +x "$work/bin/viewer"
    ln -s "$(realpath "$1")" "$work/here/viewer"
    (cd "$work/here" && PATH=$work/bin:$PATH check_run viewer "" "" --gtest_filter=Echo.MarkerKeys)
    first_line "$1"
    # Where the folder has none, the one on PATH is still not taken.
    mkdir "$work/empty"
    (cd "$work/empty" && PATH=$work/bin:$PATH refuses 2 "viewer: no such file in this folder" viewer)
    ;;
page-passes)
    serve "$1"
    check_page "" "${@:2}"
    ;;
page-fails)
    broken_copy "$1"
    serve "$work/edited"
    check_page "$2" "${@:4}"
    grep -qF -- "$3" "$work/out" || fail "expected \"$3\" in the output"
    ;;
command-line)
    page=http://127.0.0.1:9/pelk-viewer.html
    refuses 2 usage
    refuses 2 usage "$PELK_CONFORMANCE_KIT" "$PELK_CONFORMANCE_KIT"
    refuses 2 "unknown option --frobnicate" --frobnicate "$PELK_CONFORMANCE_KIT"
    refuses 2 "--json needs a file to write" "$PELK_CONFORMANCE_KIT" --json
    refuses 2 "no such file" "$work/missing.exe"
    refuses 2 "not a page's URL" ftp://127.0.0.1/pelk-viewer.html
    refuses 2 "not a page's URL" http:///pelk-viewer.html
    refuses 2 'unknown engine "opera"' --engine=opera "$page"
    refuses 2 "--engine is for a page's URL" --engine=firefox "$PELK_CONFORMANCE_KIT"
    case $1 in
    pages) ;;
    no-pages) refuses 3 "built without the browsers' session" "$page" ;;
    *) fail "command-line: expected pages or no-pages, seen $1" ;;
    esac
    ;;
*) fail "unknown mode: $mode" ;;
esac
