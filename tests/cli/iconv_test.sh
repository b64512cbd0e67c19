#!/bin/bash
# icvconv where a script used iconv(1): glibc's iconv, given the project's
# gconv module, and icvconv on the same input write the same bytes and exit
# with the same status; the defaults come from the locale; an encoding into
# itself validates; --usage, -? and -V; the man page and --help agree.
source "$(dirname "$0")/lib.sh"

if ! command -v iconv >/dev/null; then
    echo "skip: no iconv(1)"
    finish
    exit
fi
export GCONV_PATH="$BUILD_DIR/gconv"
icvconv=$ICVCONV_BIN
# glibc's iconv cannot load a sanitized adapter: a sanitized build runs
# icvconv alone, its messages checked.
with_glibc=1
[[ -n "${ICV_SANITIZE:-}" ]] && with_glibc=0 && echo "skip: the comparison with glibc's iconv"

# both INPUT_FILE ARGS...: runs both tools; sets $got (icvconv's output hex
# and status), $want (iconv's) and $err (icvconv's standard error).
both() {
    local input=$1
    shift
    "$icvconv" "$@" "$input" >"$work/icv_out" 2>"$work/icv_err"
    got="$(hex <"$work/icv_out") $?"
    err=$(cat "$work/icv_err")
    want=$got
    ((with_glibc)) || return 0
    iconv "$@" "$input" >"$work/glibc_out" 2>/dev/null
    want="$(hex <"$work/glibc_out") $?"
}

# input bytes | options | what icvconv says (empty: nothing)
while IFS='|' read -r input opts message; do
    [[ -z "$input" || "$input" == \#* ]] && continue
    read -ra args <<<"$opts"
    input=$(trim "$input") message=$(trim "$message")
    bytes $input >"$work/input"
    both "$work/input" "${args[@]}"
    expect_eq "[$input] $opts: as iconv" "$want" "$got"
    expect_eq "[$input] $opts: message" "${message:+icvconv: $work/input: $message}" "$err"
done <<'CASES'
# an unmappable character stops where it is, after what came before it
61 f0 9f 98 80 62 | -f UTF-8 -t BIG5-HKSCS2008 | cannot convert U+1F600 at byte 1
61 f0 9f 98 80 62 | -c -f UTF-8 -t BIG5-HKSCS2008 |
61 f0 9f 98 80 62 | -f UTF-8 -t BIG5-HKSCS2008//IGNORE | dropped 1 character that could not be converted
00 41 20 28 00 42 | -f UCS-2BE -t BIG5-HKSCS2008 | cannot convert U+2028 at byte 2
41 9c 71 42 | -f BIG5-HKSCS2008 -t UCS-2BE | cannot convert \x9C\x71 (U+20021) at byte 1
41 9c 71 42 | -f BIG5-HKSCS2008 -t UTF-8 |
# illegal input
61 ff 62 | -f UTF-8 -t BIG5-HKSCS2008 | illegal input sequence at byte offset 1
61 ff 62 | -c -f UTF-8 -t BIG5-HKSCS2008 |
41 80 42 | -f BIG5-HKSCS2008 -t UTF-16LE | illegal input sequence at byte offset 1
# Big5-HKSCS:2008 validated: a composed code, plane 2, ASCII come back as they were
61 a4 40 88 62 9c 71 0a | -f BIG5-HKSCS2008 -t BIG5-HKSCS2008 |
61 a4 40 ff 40 62 | -f BIG5-HKSCS2008 -t BIG5-HKSCS2008 | illegal input sequence at byte offset 3
61 a4 40 ff 40 62 | -c -f BIG5-HKSCS2008 -t BIG5-HKSCS2008 |
61 a4 40 88 | -f BIG5-HKSCS2008 -t BIG5-HKSCS2008 | incomplete character at end of input
# a decode-only code whose character has no code to go back to
61 a4 40 a1 c3 62 | -f BIG5-HKSCS2008 -t BIG5-HKSCS2008 | cannot convert \xA1\xC3 (U+FFE3) at byte 3
# Unicode forms validated
61 e4 b8 80 f0 9f 98 80 0a | -f UTF-8 -t UTF-8 |
61 e4 b8 80 ff 62 | -f UTF-8 -t UTF-8 | illegal input sequence at byte offset 4
61 ed a0 80 62 | -f UTF-8 -t UTF-8 | illegal input sequence at byte offset 1
61 e4 b8 80 ff 62 c0 80 63 | -c -f UTF-8 -t UTF-8 |
61 e4 b8 | -f UTF-8 -t UTF-8 | incomplete character at end of input
61 00 3d d8 00 de 62 00 | -f UTF-16LE -t UTF-16LE |
61 00 00 d8 62 00 | -f UTF-16LE -t UTF-16LE | illegal input sequence at byte offset 2
00 61 d8 3d | -f UTF-16BE -t UTF-16BE | incomplete character at end of input
00 00 00 61 00 11 00 00 | -f UTF-32BE -t UTF-32BE | illegal input sequence at byte offset 4
61 00 00 00 00 d8 00 00 | -f UTF-32LE -t UTF-32LE | illegal input sequence at byte offset 4
fe ff 00 41 4e 00 20 28 | -f UCS-2BE -t UCS-2BE |
00 41 d8 00 00 42 | -f UCS-2BE -t UCS-2BE | illegal input sequence at byte offset 2
CASES

# A long valid file is validated whole, through many calls.
perl -e 'print "a\xe4\xb8\x80\xf0\xa0\x80\xa1\xc3\x8a\xcc\x84" x 50000' >"$work/long.utf8"
both "$work/long.utf8" -f UTF-8 -t UTF-8
expect_eq "long UTF-8 validated: as iconv" "$want" "$got"
((with_glibc)) && iconv -f UTF-8 -t BIG5-HKSCS2008 "$work/long.utf8" >"$work/long.big5"
((with_glibc)) || perl -e 'print "a\xa4\x40\x9c\x71\x88\x62" x 50000' >"$work/long.big5"
both "$work/long.big5" -f BIG5-HKSCS2008 -t BIG5-HKSCS2008
expect_eq "long Big5-HKSCS:2008 validated: as iconv" "$want" "$got"
cmp -s "$work/icv_out" "$work/long.big5" && pass "long Big5-HKSCS:2008: unchanged" ||
    fail "long Big5-HKSCS:2008: unchanged"

# The defaults: the charset of the locale for -f or -t left out.
mkdir "$work/locales"
if localedef -i C -f UTF-8 "$work/locales/C.UTF-8" 2>/dev/null; then
    export LOCPATH="$work/locales"
    bytes 61 a4 40 88 62 0a >"$work/big5"
    bytes 61 e4 b8 80 c3 8a cc 84 0a >"$work/utf8"
    bytes 61 ff 62 >"$work/bad.utf8"
    while IFS='|' read -r file opts; do
        [[ -z "$file" ]] && continue
        read -ra args <<<"$opts"
        LC_ALL=C.UTF-8 both "$work/$(trim "$file")" "${args[@]}"
        expect_eq "UTF-8 locale, $file $opts: as iconv" "$want" "$got"
    done <<'CASES'
big5     | -f BIG5-HKSCS2008
utf8     | -t BIG5-HKSCS2008
utf8     |
bad.utf8 |
CASES
    LC_ALL=C.UTF-8 both "$work/bad.utf8"
    expect_eq "UTF-8 locale, both left out: the input validated" \
        "icvconv: $work/bad.utf8: illegal input sequence at byte offset 1" "$err"
    unset LOCPATH
else
    echo "skip: the UTF-8 locale (no localedef)"
fi
# The C locale's charset is ASCII, ANSI_X3.4-1968, which glibc serves and
# no module here does: icvconv says so rather than guess.
bytes 61 0a >"$work/ascii"
for opts in "-f BIG5-HKSCS2008" "-t BIG5-HKSCS2008" ""; do
    read -ra args <<<"$opts"
    LC_ALL=C "$icvconv" "${args[@]}" "$work/ascii" >"$work/stdout" 2>"$work/stderr"
    expect_eq "C locale, $opts: exit status, no output" "2 " "$? $(hex <"$work/stdout")"
    expect_has "C locale, $opts: names the charset" \
        "ANSI_X3.4-1968 is the charset of the locale" "$(cat "$work/stderr")"
done
LC_ALL=C iconv -f ANSI_X3.4-1968 -t ANSI_X3.4-1968 "$work/ascii" >/dev/null &&
    LC_ALL=C iconv "$work/ascii" | cmp -s - "$work/ascii" && pass "glibc's C locale: ASCII" ||
    fail "glibc's C locale: ASCII"

# --usage, -? and -V, as iconv has them.
run --usage
expect_eq "--usage: exit status" "0" "$rc"
expect_has "--usage: synopsis" "Usage: icvconv [-clsv?V]" "$(cat "$work/stdout")"
run --help
help=$(cat "$work/stdout")
run '-?'
expect_eq "-?: the help" "0 $help" "$rc $(cat "$work/stdout")"
run -V
expect_eq "-V: the version" "0" "$rc"
expect_has "-V: the version" "icvconv " "$(cat "$work/stdout")"

# Every long option of --help is in the man page and the other way round,
# and both say the new defaults.
man_page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$SOURCE_DIR/cli/icvconv.1")
help_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
man_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$man_page" | sort -u)
expect_eq "--help and the man page: the same long options" "$help_options" "$man_options"
for said in "the locale's charset" "stop with an" "validates"; do
    expect_has "--help says: $said" "$said" "$help"
done
for said in "nl_langinfo" "ANSI_X3.4-1968" "validates" "decode-only"; do
    expect_has "the man page says: $said" "$said" "$man_page"
done

finish
