#!/bin/bash
# --progress: a progress line on a terminal for a long conversion, nothing
# when standard error is not a terminal.
source "$(dirname "$0")/lib.sh"

bytes 00 41 >"$work/first"
bytes 00 42 >"$work/second"
slow_input="cat '$work/first'; sleep 1.5; cat '$work/second'"

sh -c "$slow_input" | "$ICVCONV" --progress -o "$work/out" 2>"$work/stderr"
expect_eq "not a terminal: exit status" "0" "$?"
expect_eq "not a terminal: nothing on standard error" "" "$(cat "$work/stderr")"

if ! command -v script >/dev/null; then
    echo "skip: no script(1) to run under a terminal"
    finish
    exit
fi
script -qec "sh -c \"$slow_input\" | '$ICVCONV' --progress -o '$work/out'" /dev/null >"$work/tty"
expect_eq "terminal: output" "41 42" "$(hex <"$work/out")"
expect_has "terminal: progress line" "icvconv: standard input: 4 B" "$(cat "$work/tty")"
expect_has "terminal: rate" "B/s" "$(cat "$work/tty")"

finish
