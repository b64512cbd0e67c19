#!/bin/bash
# Encoding names as iconv users type them: the aliases of the encodings
# modules are built for, in any letter case, and the //IGNORE and
# //TRANSLIT suffixes of the target.
source "$(dirname "$0")/lib.sh"

# Stand-in modules under the canonical names: each alias must reach its file.
mods="$work/mods"
mkdir -p "$mods"
for pair in UCS-2BE%UTF-8 UTF-16BE%UTF-16LE UTF-32LE%UTF-32BE UTF-8%BIG5-HKSCS2008; do
    cp "$FAKE_MODULE_DIR/TEST-IN%TEST-OUT.so" "$mods/$pair.so"
done
printf 'wxyz' >"$work/plain" # whole characters in every form
while read -r from to; do
    [[ -z "$from" ]] && continue
    run --module-dir "$mods" -f "$from" -t "$to" "$work/plain"
    expect_eq "alias $from -> $to" "77 78 79 7a 0" "$out $rc"
done <<'CASES'
UCS-2BE UTF-8
ucs2be utf8
UnicodeBig Utf-8
UTF16BE utf-16le
utf-16be UTF16LE
utf32le UTF32BE
UTF-32LE utf-32be
utf8 big5hkscs2008
UTF8 BIG5-HKSCS:2008
Utf-8 Big5-Hkscs2008
UTF-8//IGNORE big5-hkscs:2008//translit
CASES

# With the built module: the suffixes choose what becomes of what cannot be
# converted; //IGNORE drops it and makes the exit status 1, as iconv does.
# A, U+0304 (no Big5-HKSCS form; the build's transliteration module gives
# nothing for a combining mark), a lone surrogate (illegal), B.
while IFS='|' read -r target want want_rc; do
    [[ -z "$target" ]] && continue
    target=$(trim "$target") want=$(trim "$want") want_rc=$(trim "$want_rc")
    conv 00 41 03 04 d8 00 00 42 -- -s -t "$target"
    expect_eq "-t $target: output" "$want" "$out"
    expect_eq "-t $target: exit status" "$want_rc" "$rc"
done <<'CASES'
BIG5-HKSCS2008//IGNORE            | 41 42    | 1
big5hkscs2008//ignore             | 41 42    | 1
BIG5-HKSCS:2008//TRANSLIT         | 41       | 1
BIG5-HKSCS2008//TRANSLIT//IGNORE  | 41 42    | 1
BIG5-HKSCS2008//IGNORE//TRANSLIT  | 41 42    | 1
BIG5-HKSCS2008//                  | 41       | 1
CASES
conv 00 41 03 04 d8 00 00 42 -- -t BIG5-HKSCS2008//IGNORE
expect_eq "//IGNORE: says what it dropped" \
    "icvconv: standard input: dropped 2 characters that could not be converted" "$err"
conv 00 41 00 42 -- -t BIG5-HKSCS2008//IGNORE
expect_eq "//IGNORE with nothing to drop: exit status" "0" "$rc"
conv 00 41 03 04 00 42 -- -t BIG5-HKSCS2008//TRANSLIT//IGNORE
expect_eq "//TRANSLIT//IGNORE: a transliterated character is not dropped" "0" "$rc"
conv 00 41 03 04 00 42 -- -t BIG5-HKSCS2008//IGNORE -c
expect_eq "-c after //IGNORE: drops, exit status 0" "41 42 0" "$out $rc"

# With a UTF-8 module built: the alias reaches it, and a stop names the code point.
if [[ -e "$BUILD_DIR/modules/UTF-8%BIG5-HKSCS2008.so" ]]; then
    printf 'a\xe2\x80\xa8b' >"$work/utf8"
    stdin_file="$work/utf8" run -f utf8 --unmappable=stop
    expect_eq "UTF-8 stop: output and status" "61 1" "$out $rc"
    expect_eq "UTF-8 stop: code point and offset" \
        "icvconv: standard input: cannot convert U+2028 at byte 1" "$err"
else
    echo "skip: no UTF-8 module in this build"
fi

finish
