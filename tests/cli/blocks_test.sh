#!/bin/bash
# icvconv reads and writes in blocks: inputs of several read blocks in every
# Unicode form and in Big5, with characters (a composed pair among them) cut
# at the blocks' ends, from a file and from a FIFO, give what one conversion
# of the text gives; output gathered before a stop is written.
source "$(dirname "$0")/lib.sh"

# One unit of text: A, B, U+4E00, U+00CA U+0304 (one Big5 character),
# U+2A3A9, a newline: 9 bytes in Big5, 14 in UTF-8 and UTF-16, so that the
# ends of the blocks fall in every place of the unit. UCS-2 has no U+2A3A9.
unit_big5=$'AB\xa4\x40\x88\x62\x89\x40\n'
unit_bmp=$'AB\xa4\x40\x88\x62\n'
doublings=18 # 2^18 units: 3.5 MiB of UTF-8, 2.25 MiB of Big5
[[ -n "${ICV_SANITIZE:-}" ]] && doublings=16

# repeated FILE: FILE doubled in place $doublings times.
repeated() {
    local i
    for ((i = 0; i < doublings; i++)); do cat "$1" "$1" >"$1.x" && mv "$1.x" "$1"; done
}
# unit_in FORM FILE: the unit in Big5 to FILE.big5, and in FORM to FILE.
unit_in() {
    local text=$unit_big5
    [[ $1 == UCS-2BE ]] && text=$unit_bmp
    printf '%s' "$text" >"$2.big5"
    "$ICVCONV_BIN" -f BIG5-HKSCS2008 -t "$1" "$2.big5" >"$2"
}

for form in UTF-8 UTF-16BE UTF-16LE UTF-32BE UTF-32LE UCS-2BE; do
    unit_in "$form" "$work/$form"
    repeated "$work/$form"
    repeated "$work/$form.big5"
    "$ICVCONV_BIN" -f "$form" -t BIG5-HKSCS2008 "$work/$form" >"$work/out"
    expect_eq "$form -> Big5, $((1 << doublings)) units: exit status" "0" "$?"
    cmp -s "$work/out" "$work/$form.big5" && pass "$form -> Big5: every unit the same" ||
        fail "$form -> Big5: every unit the same ($(cmp "$work/out" "$work/$form.big5" 2>&1))"
    "$ICVCONV_BIN" -f BIG5-HKSCS2008 -t "$form" "$work/$form.big5" >"$work/out"
    expect_eq "Big5 -> $form: exit status" "0" "$?"
    cmp -s "$work/out" "$work/$form" && pass "Big5 -> $form: every unit the same" ||
        fail "Big5 -> $form: every unit the same ($(cmp "$work/out" "$work/$form" 2>&1))"
done

# From a FIFO, read as it comes: the same output.
mkfifo "$work/fifo"
cat "$work/UTF-8" >"$work/fifo" &
"$ICVCONV_BIN" -f UTF-8 -t BIG5-HKSCS2008 "$work/fifo" >"$work/out"
expect_eq "FIFO UTF-8 -> Big5: exit status" "0" "$?"
cmp -s "$work/out" "$work/UTF-8.big5" && pass "FIFO UTF-8 -> Big5: every unit the same" ||
    fail "FIFO UTF-8 -> Big5: every unit the same"
wait
cat "$work/UTF-16LE.big5" >"$work/fifo" &
"$ICVCONV_BIN" -f BIG5-HKSCS2008 -t UTF-16LE "$work/fifo" >"$work/out"
expect_eq "FIFO Big5 -> UTF-16LE: exit status" "0" "$?"
cmp -s "$work/out" "$work/UTF-16LE" && pass "FIFO Big5 -> UTF-16LE: every unit the same" ||
    fail "FIFO Big5 -> UTF-16LE: every unit the same"
wait

# An illegal byte after megabytes of text: all the output before it is
# written, to a file and to a pipe, with the offset of the byte.
{ cat "$work/UTF-8"; printf '\xff'; cat "$work/UTF-8"; } >"$work/bad"
size=$(stat -c %s "$work/UTF-8")
"$ICVCONV_BIN" -f UTF-8 -t BIG5-HKSCS2008 "$work/bad" >"$work/out" 2>"$work/stderr"
expect_eq "stop after megabytes: exit status" "1" "$?"
expect_eq "stop after megabytes: offset" \
    "icvconv: $work/bad: illegal input sequence at byte offset $size" "$(cat "$work/stderr")"
cmp -s "$work/out" "$work/UTF-8.big5" && pass "stop after megabytes: output before it, to a file" ||
    fail "stop after megabytes: output before it, to a file ($(stat -c %s "$work/out") bytes)"
"$ICVCONV_BIN" -f UTF-8 -t BIG5-HKSCS2008 "$work/bad" 2>/dev/null | cat >"$work/out"
cmp -s "$work/out" "$work/UTF-8.big5" && pass "stop after megabytes: output before it, to a pipe" ||
    fail "stop after megabytes: output before it, to a pipe ($(stat -c %s "$work/out") bytes)"

finish
