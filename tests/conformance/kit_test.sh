#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conformance kit, checked itself. On a good build every behaviour it
# lists passes. On a build broken in one behaviour, that one fails with what
# was expected and what was seen, and every other passes. Its command line
# refuses what it cannot run, each refusal with its own status.
# Usage: kit_test.sh passes KIT TARGET
#        kit_test.sh fails KIT TARGET BEHAVIOUR TEXT
#        kit_test.sh command-line KIT
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
(($# >= 2)) || fail "usage: $0 passes|fails|command-line KIT ..."
mode=$1 kit=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# kit ARG...: the kit's output in $work/out and $work/err, its status in $status.
kit() {
    status=0
    "$kit" "$@" >"$work/out" 2>"$work/err" || status=$?
}

# check_run TARGET [BROKEN TEXT]: one line for each behaviour the kit lists,
# PASS, but FAIL with TEXT for BROKEN; then the counts, and the status.
check_run() {
    local target=$1 broken=${2:-} text=${3:-} names name line passed=0 failed=0
    mapfile -t names < <("$kit" --gtest_list_tests "$target" |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
    ((${#names[@]})) || fail "the kit lists no behaviour for $target"
    kit "$target"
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

# refuses STATUS TEXT ARG...: the kit, given ARG..., ends with STATUS at once,
# saying TEXT on standard error.
refuses() {
    local expected=$1 text=$2
    shift 2
    kit "$@"
    ((status == expected)) || fail "pelk-conformance $*: expected status $expected, seen $status"
    grep -qF "$text" "$work/err" ||
        fail "pelk-conformance $*: expected \"$text\" on standard error, seen \"$(cat "$work/err")\""
    echo "pelk-conformance $*: status $status, $(head -n 1 "$work/err")"
}

case $mode in
passes) check_run "$1" ;;
fails) check_run "$1" "$2" "$3" ;;
command-line)
    touch "$work/plain"
    refuses 2 usage
    refuses 2 usage "$kit" "$kit"
    refuses 2 "no such file" "$work/missing"
    refuses 2 "not executable" "$work/plain"
    refuses 2 "no such file" "$work/missing.exe"
    refuses 3 "pages are not supported yet" http://127.0.0.1:9/pelk-viewer.html
    ;;
*) fail "unknown mode: $mode" ;;
esac
