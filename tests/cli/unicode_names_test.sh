#!/bin/bash
# glibc's names of the Unicode forms mean in icvconv what they mean to
# glibc's iconv, both ways: UTF-16 and UTF-32 read a byte-order mark (the
# host's order without one) and write one with the host's order; UCS-2 and
# WCHAR_T are the host's order, UNICODELITTLE is UCS-2LE, UCS-4 big-endian.
# Each name is run through both tools on the same input (with the build's
# gconv module for BIG5-HKSCS2008): the same bytes and the same exit status.
source "$(dirname "$0")/lib.sh"

if ! command -v iconv >/dev/null || [[ -n "${ICV_SANITIZE:-}" ]]; then
    echo "skip: no glibc iconv to compare with (none, or a sanitized adapter)"
    finish
    exit
fi
export GCONV_PATH="$BUILD_DIR/gconv"
icvconv=$ICVCONV_BIN

# same NAME ARGS...: both tools with the arguments; one check of bytes and status.
same() {
    local name=$1
    shift
    "$icvconv" "$@" >"$work/icv_out" 2>"$work/icv_err"
    local got="$(hex <"$work/icv_out") $?"
    iconv "$@" >"$work/glibc_out" 2>/dev/null
    local want="$(hex <"$work/glibc_out") $?"
    expect_eq "$name" "$want" "$got"
    [[ "$want" == "$got" ]] || cat "$work/icv_err"
}

# Big5-HKSCS text: ASCII, a BMP character, the four composed codes (two code
# points each), plane-2 characters, a line end. The UCS-2 forms stop at the
# first plane-2 character, as glibc's do.
bytes 41 a4 40 88 62 88 64 88 a3 88 a5 0a 9c 71 87 40 42 0a >"$work/big5"
# The same as UTF-8, and without plane 2 for the UCS-2 forms.
printf 'A\xe4\xb8\x80\xc3\x8a\xcc\x84\xc3\x8a\xcc\x8c\xc3\xaa\xcc\x84\xc3\xaa\xcc\x8c\n\xf0\xa0\x80\xa1\xf0\xa0\x80\xa1B\n' >"$work/text"
printf 'A\xe4\xb8\x80\xc3\x8a\xcc\x84\xc3\x8a\xcc\x8c\xc3\xaa\xcc\x84\xc3\xaa\xcc\x8c\nB\n' >"$work/bmp"

while read -r name bmp_only; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    same "BIG5-HKSCS2008 -> $name" -f BIG5-HKSCS2008 -t "$name" "$work/big5"
    text=$work/text
    [[ "$bmp_only" == bmp ]] && text=$work/bmp
    # the form's bytes as glibc writes them, read back by both
    iconv -f UTF-8 -t "$name" "$text" >"$work/in.form"
    same "$name -> BIG5-HKSCS2008" -f "$name" -t BIG5-HKSCS2008 "$work/in.form"
done <<'NAMES'
UTF-16
utf16
UTF-32
UTF32
UCS-2          bmp
UCS2           bmp
UCS-2LE        bmp
UNICODELITTLE  bmp
UCS-2BE        bmp
UNICODEBIG     bmp
UCS-4
UCS4
UCS-4LE
UCS-4BE
WCHAR_T
UTF8
UTF-8
UTF-16LE
UTF-16BE
UTF-32LE
UTF-32BE
NAMES

# UTF-16 and UTF-32 read: a mark of either order, or none (the host's
# order); a mark after the first is U+FEFF; a mark alone; units cut short.
while IFS='|' read -r name input; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    name=$(trim "$name") input=$(trim "$input")
    bytes $input >"$work/marked"
    same "$name [$input] -> BIG5-HKSCS2008" -f "$name" -t BIG5-HKSCS2008 "$work/marked"
done <<'CASES'
UTF-16 | fe ff 00 41 4e 00 d8 40 dc 21
UTF-16 | ff fe 41 00 00 4e 40 d8 21 dc
UTF-16 | 41 00 00 4e 40 d8 21 dc
UTF-16 | 00 41 4e 00
UTF-16 | fe ff 00 41 fe ff 00 42
UTF-16 | ff fe ff fe 41 00
UTF-16 | ff fe
UTF-16 | fe
UTF-16 | fe ff 00
UTF-16 | ff fe 00 d8 41 00
UTF-32 | 00 00 fe ff 00 00 00 41 00 02 00 21
UTF-32 | ff fe 00 00 41 00 00 00 21 00 02 00
UTF-32 | 41 00 00 00 21 00 02 00
UTF-32 | 00 00 fe ff
UTF-32 | ff fe 00
UTF-32 | ff fe 00 00 00 00 11 00
UCS-2  | ff fe 41 00 00 4e
UCS-2  | 41 00 00 d8 42 00
UCS-4  | 00 00 fe ff 00 00 00 41
CASES

# Written: one mark for each input file that gives text, as glibc's iconv.
bytes 41 >"$work/a"
printf '' >"$work/empty"
for name in UTF-16 UTF-32; do
    same "a, empty, a -> $name" -f BIG5-HKSCS2008 -t "$name" "$work/a" "$work/empty" "$work/a"
    same "nothing to write, no mark -> $name" -f BIG5-HKSCS2008 -t "$name" "$work/empty"
done
# A mark at the start of each file is taken; as glibc reads the first unit in
# the host's order, only the other order's mark changes the order, which then
# holds for the files after it, marked with the host's mark or not.
bytes fe ff 4e 00 >"$work/be"
bytes ff fe 00 4e >"$work/le"
bytes 00 4e >"$work/no_mark"
while read -ra files; do
    [[ ${#files[@]} -eq 0 ]] && continue
    same "UTF-16 files: ${files[*]}" -f UTF-16 -t BIG5-HKSCS2008 "${files[@]/#/$work/}"
done <<'FILES'
be no_mark
no_mark be
be le no_mark
le be no_mark no_mark
be le le no_mark
le le be
FILES

# Validation, -f X -t X: read as X reads, written as X writes.
while IFS='|' read -r name input; do
    [[ -z "$name" ]] && continue
    name=$(trim "$name") input=$(trim "$input")
    bytes $input >"$work/valid"
    same "$name [$input] -> $name" -f "$name" -t "$name" "$work/valid"
done <<'CASES'
UTF-16        | fe ff 00 41 4e 00 d8 40 dc 21
UTF-16        | ff fe 41 00 00 4e 40 d8 21 dc
UTF-16        | 41 00 00 4e
UTF-16        | fe ff 00 41 dc 00 00 42
UTF-32        | 00 00 fe ff 00 00 00 41 00 02 00 21
UTF-32        | 41 00 00 00 21 00 02 00
UTF-32        | 00 00 fe ff 00 00 00 41 00 11 00 00
UCS-2         | 41 00 00 4e
UCS-2         | 41 00 00 d8 42 00
UNICODELITTLE | 41 00 00 4e
UCS-4         | 00 00 00 41 00 02 00 21
WCHAR_T       | 41 00 00 00 21 00 02 00
CASES

# A stop names the character as the order the mark chose reads it.
while IFS='|' read -r name input message; do
    [[ -z "$name" ]] && continue
    name=$(trim "$name") input=$(trim "$input") message=$(trim "$message")
    bytes $input >"$work/stop"
    "$icvconv" -f "$name" -t BIG5-HKSCS2008 "$work/stop" >/dev/null 2>"$work/icv_err"
    expect_eq "$name [$input]: message" "icvconv: $work/stop: $message" "$(cat "$work/icv_err")"
done <<'CASES'
UTF-16 | 41 00 3d d8 00 de       | cannot convert U+1F600 at byte 2
UTF-16 | fe ff 00 41 d8 3d de 00 | cannot convert U+1F600 at byte 4
UTF-32 | 00 00 fe ff 00 01 f6 00 | cannot convert U+1F600 at byte 4
UCS-2  | 41 00 28 20             | cannot convert U+2028 at byte 2
CASES

finish
