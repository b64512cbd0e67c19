#!/bin/bash
# icvconv end to end with the built module: the conversion, each behaviour
# option, the counts and the messages, files in order, streaming across
# buffer boundaries.
source "$(dirname "$0")/lib.sh"

# Case table: input bytes | options | output bytes | exit status.
while IFS='|' read -r input opts want want_rc; do
    [[ -z "$input" || "$input" == \#* ]] && continue
    read -ra args <<<"$opts"
    input=$(trim "$input") want=$(trim "$want") want_rc=$(trim "$want_rc")
    conv $input -- -s "${args[@]}"
    expect_eq "[$input] $opts: output" "$want" "$out"
    expect_eq "[$input] $opts: exit status" "$want_rc" "$rc"
done <<'CASES'
# the typical call: A, U+00EA U+0304 composed, U+4E00
00 41 00 ea 03 04 4e 00 |  | 41 88 a3 a4 40 | 0
# a letter waiting for a mark is written at the end of the input
00 41 00 ca |  | 41 88 66 | 0
00 ca 03 0c 00 ea 03 0c |  | 88 64 88 a5 | 0
# byte-order marks are consumed anywhere
fe ff 00 41 fe ff 00 42 fe ff |  | 41 42 | 0
# a character without a Big5-HKSCS form stops the conversion, as in iconv
00 41 03 04 00 42 |  | 41 | 1
00 41 03 04 00 42 | --unmappable=subst | 41 3f 42 | 0
00 41 03 04 00 42 | --unmappable=drop | 41 42 | 0
00 41 03 04 00 42 | --unmappable=hex | 41 4e 49 2d 2d 30 33 4e 49 2d 2d 30 34 42 | 0
# illegal input: a lone surrogate
00 41 d8 00 00 42 |  | 41 | 1
00 41 d8 00 00 42 | --illegal=stop | 41 | 1
00 41 d8 00 00 42 | --illegal=drop | 41 42 | 0
00 41 d8 00 00 42 | --illegal=subst | 41 3f 42 | 0
00 41 d8 00 00 42 | --illegal=hex | 41 49 4c 2d 2d 44 38 49 4c 2d 2d 30 30 42 | 0
ff fe 00 41 | --illegal=subst | 3f 41 | 0
# -c drops both kinds; a later option overrides it
00 41 d8 00 03 04 00 42 | -c | 41 42 | 0
00 41 d8 00 03 04 00 42 | -c --illegal=subst | 41 3f 42 | 0
00 41 d8 00 03 04 00 42 | --illegal=subst -c | 41 42 | 0
# hex text in the input turned back into bytes: IL--e9 and NI--FF
00 49 00 4c 00 2d 00 2d 00 65 00 39 | --restore-hex=illegal | e9 | 0
00 49 00 4c 00 2d 00 2d 00 65 00 39 | --restore-hex=nonid | 49 4c 2d 2d 65 39 | 0
00 4e 00 49 00 2d 00 2d 00 46 00 46 | --restore-hex=nonid | ff | 0
00 4e 00 49 00 2d 00 2d 00 46 00 46 | --restore-hex=illegal | 4e 49 2d 2d 46 46 | 0
00 4e 00 49 00 2d 00 2d 00 46 00 46 00 49 00 4c 00 2d 00 2d 00 34 00 31 | --restore-hex=all | ff 41 | 0
# hex text cut off by the end of the input is written as text
00 49 00 4c 00 2d | --restore-hex=all | 49 4c 2d | 0
# explicit names, in any letter case
00 41 | -f UCS-2BE -t BIG5-HKSCS2008 | 41 | 0
00 41 | -f ucs-2be --to-code=big5-hkscs2008 | 41 | 0
CASES

# --unmappable=translit from the build tree: the modules' own path names no
# module here, and the tool takes the transliteration module of its build.
conv 00 41 00 a9 20 ac -- -s --unmappable=translit
expect_eq "translit from the build tree: the build's module" "41 28 43 29 45 55 52" "$out"

# Messages and counts.
conv 00 41 d8 00 00 42 --
expect_eq "illegal: message" "icvconv: standard input: illegal input sequence at byte offset 2" "$err"
conv 00 41 00 --
expect_eq "incomplete: output before it" "41" "$out"
expect_eq "incomplete: exit status" "1" "$rc"
expect_eq "incomplete: message" "icvconv: standard input: incomplete character at end of input" "$err"
conv 00 41 03 04 03 0c --
expect_eq "unmappable by default: the character and its offset" \
    "icvconv: standard input: cannot convert U+0304 at byte 2" "$err"
conv 00 41 03 04 03 0c -- -s
expect_eq "-s keeps the error" "icvconv: standard input: cannot convert U+0304 at byte 2" "$err"
for opt in --unmappable=subst --unmappable=drop -c; do
    conv 00 41 03 04 -- "$opt"
    expect_eq "no warning with $opt" "" "$err"
done
conv 00 41 03 04 00 ca 03 04 -- -v --unmappable=subst
expect_eq "-v reports replaced characters and bytes" \
    "icvconv: standard input: 1 character replaced, 8 bytes in, 4 bytes out" "$err"
conv 00 41 03 04 00 41 -- -v --unmappable=drop
expect_eq "-v counts dropped characters too" \
    "icvconv: standard input: 1 character replaced, 6 bytes in, 2 bytes out" "$err"
conv 00 41 -- -v
expect_eq "-v with nothing replaced" "icvconv: standard input: 0 characters replaced, 2 bytes in, 1 byte out" "$err"

# --unmappable=stop: exit 1 at the character, named by its code point and offset.
conv 00 41 20 28 00 42 -- --unmappable=stop
expect_eq "stop: output before it" "41 1" "$out $rc"
expect_eq "stop: message" "icvconv: standard input: cannot convert U+2028 at byte 2" "$err"
conv 00 41 d8 00 20 28 -- --unmappable=stop
expect_eq "stop at illegal input first" \
    "icvconv: standard input: illegal input sequence at byte offset 2" "$err"
conv 00 41 d8 00 00 ca 20 28 00 42 -- --unmappable=stop --illegal=drop -v
expect_eq "stop after dropped illegal input: output" "41 88 66" "$out"
expect_eq "stop: the counts follow the error" \
    "icvconv: standard input: cannot convert U+2028 at byte 6
icvconv: standard input: 0 characters replaced, 1 illegal sequence dropped, 10 bytes in, 3 bytes out" "$err"
conv 00 41 20 28 00 42 -- --unmappable=stop -c
expect_eq "-c after stop drops" "41 42 0" "$out $rc"
{ perl -e 'print "\0A" x 100000'; bytes 20 28 00 41; } >"$work/late"
stdin_file="$work/late" run --unmappable=stop -v
expect_eq "stop far in: offset, then the counts" \
    "icvconv: standard input: cannot convert U+2028 at byte 200000
icvconv: standard input: 0 characters replaced, 200004 bytes in, 100000 bytes out" "$err"
expect_eq "stop far in: exit status" "1" "$rc"
# A call that stops has its count taken again: the replaced U+0304 before
# the illegal unit is counted.
{ perl -e 'print "\0A" x 100000'; bytes 03 04 d8 00; } >"$work/late"
stdin_file="$work/late" run -v --unmappable=subst
expect_eq "illegal far in: the count before it kept" \
    "icvconv: standard input: illegal input sequence at byte offset 200002
icvconv: standard input: 1 character replaced, 200004 bytes in, 100001 bytes out" "$err"

# -v counts illegal input dropped or replaced beside the replaced characters.
while IFS='|' read -r opts want; do
    [[ -z "$opts" ]] && continue
    read -ra args <<<"$opts"
    conv 00 41 03 04 d8 00 00 42 dc 00 -- -v --unmappable=subst "${args[@]}"
    expect_eq "-v $opts" "icvconv: standard input: $(trim "$want")" "$err"
done <<'CASES'
-c               | 1 character replaced, 2 illegal sequences dropped, 10 bytes in, 2 bytes out
--illegal=subst  | 1 character replaced, 2 illegal sequences replaced, 10 bytes in, 5 bytes out
--illegal=hex    | 1 character replaced, 2 illegal sequences written as hex, 10 bytes in, 27 bytes out
CASES

# Files in order, '-' for standard input; each file ends its own input, so
# a letter at the end of one file does not compose with a mark in the next.
bytes 00 41 00 ca >"$work/one"
bytes 03 04 00 42 >"$work/two"
bytes 00 43 >"$work/three"
stdin_file="$work/three" run --unmappable=subst "$work/one" - "$work/two"
expect_eq "files in order with -" "41 88 66 43 3f 42" "$out"
expect_eq "files in order: exit status" "0" "$rc"
bytes 00 41 00 42 d8 00 >"$work/bad"
run "$work/one" "$work/bad" "$work/two"
expect_eq "illegal in the second file: output up to it, no third file" "41 88 66 41 42" "$out"
expect_eq "illegal in the second file: message names it" \
    "icvconv: $work/bad: illegal input sequence at byte offset 4" "$err"

# Streaming: a composed pair and an illegal unit at every position around
# the 64 KiB read boundary, with the offset counted across reads.
# repeat HEX COUNT: the bytes HEX, COUNT times
repeat() { perl -e 'print pack("H*", $ARGV[0]) x $ARGV[1]' "$1" "$2"; }
for chars in 32766 32767 32768; do
    { repeat 0041 "$chars"; bytes 00 ca 03 04 00 42; } >"$work/edge"
    stdin_file="$work/edge" run -s
    expect_eq "pair after $chars characters" "$(repeat 41 "$chars" | hex) 88 62 42" "$out"
    { repeat 0041 "$chars"; bytes d8 00 00 42; } >"$work/edge"
    stdin_file="$work/edge" run
    expect_eq "illegal after $chars characters: offset" \
        "icvconv: standard input: illegal input sequence at byte offset $((chars * 2))" "$err"
done

# Hex text whose start is cut by the tool's calls: a false start N before a
# sequence, with the call boundary at every character around it.
for form in UTF-8 UCS-2BE; do
    width=1 && [[ $form == UCS-2BE ]] && width=2
    first=$((16366 / width))
    for n in $(seq "$first" $((first + 7))); do
        perl -e 'print "a" x $ARGV[0], "NIL--41"' "$n" | iconv -f UTF-8 -t "$form" >"$work/edge"
        "$ICVCONV" -f "$form" --restore-hex=all "$work/edge" >"$work/got"
        perl -e 'print "a" x $ARGV[0], "NA"' "$n" >"$work/want"
        if cmp -s "$work/got" "$work/want"; then pass "$form: NIL--41 after $n characters"
        else fail "$form: NIL--41 after $n characters"; echo "  ends: $(tail -c 8 "$work/got" | hex)"; fi
    done
done

# The committed sample converts to its committed result.
"$ICVCONV" "$SAMPLES_DIR/hello.ucs2be" >"$work/hello" 2>"$work/stderr"
expect_eq "sample: exit status" "0" "$?"
if cmp -s "$work/hello" "$SAMPLES_DIR/hello.big5hkscs"; then pass "sample: output"; else
    fail "sample: output"; cmp "$work/hello" "$SAMPLES_DIR/hello.big5hkscs"; fi

finish
