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

# Big5-HKSCS as users spell it: each is BIG5-HKSCS2008, the only Big5-HKSCS
# here, both ways; case and the separators '-', '_' and ':' do not count.
bytes 00 41 4e 00 >"$work/ucs2"
bytes 41 a4 40 >"$work/big5"
for name in BIG5-HKSCS BIG5HKSCS Big5-HKSCS big5hkscs big5_hkscs BIG5-HKSCS:2008 \
    big5-hkscs-2008 Big5-HKSCS-2008 BIG5_HKSCS_2008 big5hkscs:2008 BIG5HKSCS2008 \
    BIG5-HKSCS2008 big5-hkscs//translit; do
    stdin_file="$work/ucs2" run -f UCS-2BE -t "$name"
    expect_eq "-t $name" "41 a4 40 0" "$out $rc"
    stdin_file="$work/big5" run -f "$name" -t UCS-2BE
    expect_eq "-f $name" "00 41 4e 00 0" "$out $rc"
done

# An unknown name: the message names the nearest name there is, or all of
# them, and -l.
while IFS='|' read -r name says; do
    [[ -z "$name" ]] && continue
    name=$(trim "$name") says=$(trim "$says")
    stdin_file="$work/ucs2" run -t "$name"
    expect_eq "unknown $name: exit status" "2" "$rc"
    expect_has "unknown $name: what there is" "no encoding is named $name, $says" "$err"
    expect_has "unknown $name: -l" "icvconv -l lists the encoding names" "$err"
done <<'CASES'
BIG5-HKCS     | the nearest is BIG5-HKSCS
big5hkscs2004 | the nearest is BIG5-HKSCS2008
UTF-9         | the nearest is UTF-8
CASES
stdin_file="$work/ucs2" run -t NOPE
expect_has "unknown NOPE: all the names" \
    "no encoding is named NOPE; there are BIG5-HKSCS2008, UCS-2BE," "$err"

# -l: one line an encoding, its name first, then its aliases; the fake
# modules' names too, as their files carry them.
run -l --module-dir "$mods"
expect_has "-l: Big5-HKSCS with its aliases" \
    "BIG5-HKSCS2008, BIG5-HKSCS:2008, BIG5HKSCS2008, BIG5-HKSCS, BIG5HKSCS" "$(cat "$work/stdout")"
expect_has "-l: UCS-2BE with its aliases" "UCS-2BE, UCS2BE, UNICODEBIG" "$(cat "$work/stdout")"
expect_eq "-l: each encoding once, no module paths" "" \
    "$(sort "$work/stdout" | uniq -d; grep -e '->' -e / "$work/stdout")"
cp "$FAKE_MODULE_DIR/TEST-IN%TEST-OUT.so" "$mods/"
run -l --module-dir "$mods"
expect_eq "-l: names of other modules, each on its line" "TEST-IN TEST-OUT" \
    "$(grep -x -e TEST-IN -e TEST-OUT "$work/stdout" | tr '\n' ' ' | sed 's/ $//')"
expect_eq "-l: exit status" "0" "$rc"

finish
