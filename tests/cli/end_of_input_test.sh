#!/bin/bash
# A character cut short by the end of the input, from every source form: an
# error without an illegal-input flag, else dropped, replaced or written as
# IL-- text like any illegal input, so that the hex round trip keeps it.
source "$SOURCE_DIR/tests/cli/lib.sh"

# il_hex ENCODING BYTE...: the IL-- text of the bytes in ENCODING, as hex
il_hex() {
    local to=${1/BIG5-HKSCS2008/ASCII} b
    shift
    for b in "$@"; do printf 'IL--%s' "${b^^}"; done | iconv -t "$to" | hex
}

# from | to | the cut character | the target's replacement character
while IFS='|' read -r from to cut repl; do
    from=$(trim "$from") to=$(trim "$to") repl=$(trim "$repl")
    read -ra cut <<<"$cut"
    [[ -n $from && $from != \#* ]] || continue
    # the letter A in each, Big5-HKSCS writing it as ASCII does
    a=$(printf A | iconv -t "${from/BIG5-HKSCS2008/ASCII}" | hex)
    read -ra a_bytes <<<"$a"
    a_out=$(printf A | iconv -t "${to/BIG5-HKSCS2008/ASCII}" | hex)
    name="$from ${cut[*]} at the end"

    conv "${a_bytes[@]}" "${cut[@]}" -- -f "$from" -t "$to"
    expect_eq "$name: stops" "$a_out 1" "$out $rc"
    expect_has "$name: message" "incomplete character at end of input" "$err"
    for flag in --illegal=drop -c; do
        conv "${a_bytes[@]}" "${cut[@]}" -- -f "$from" -t "$to" $flag
        expect_eq "$name: $flag" "$a_out 0" "$out $rc"
    done
    conv "${a_bytes[@]}" "${cut[@]}" -- -f "$from" -t "$to//IGNORE"
    expect_eq "$name: //IGNORE drops it and says so" "$a_out 1" "$out $rc"
    expect_has "$name: //IGNORE message" "dropped 1 character" "$err"
    conv "${a_bytes[@]}" "${cut[@]}" -- -f "$from" -t "$to" --illegal=subst -v
    expect_eq "$name: --illegal=subst" "$a_out $repl 0" "$out $rc"
    expect_has "$name: counted" "1 illegal sequence replaced" "$err"
    conv "${a_bytes[@]}" "${cut[@]}" -- -f "$from" -t "$to" --illegal=hex
    expect_eq "$name: --illegal=hex" "$a_out $(il_hex "$to" "${cut[@]}") 0" "$out $rc"
    # and back: the same bytes
    cp "$work/stdout" "$work/hex-text"
    stdin_file="$work/hex-text" run -f "$to" -t "$from" --restore-hex=all
    expect_eq "$name: hex round trip" "$a ${cut[*]}" "$out"
done <<'CASES'
UCS-2BE        | BIG5-HKSCS2008 | 4e             | 3f
UTF-8          | BIG5-HKSCS2008 | c3             | 3f
UTF-8          | BIG5-HKSCS2008 | e4 b8          | 3f
UTF-8          | BIG5-HKSCS2008 | f0 9f 98       | 3f
# half a unit, a lone high surrogate, a high surrogate and half a unit
UTF-16BE       | BIG5-HKSCS2008 | 4e             | 3f
UTF-16BE       | BIG5-HKSCS2008 | d8 3d          | 3f
UTF-16LE       | BIG5-HKSCS2008 | 3d d8 00       | 3f
UTF-32BE       | BIG5-HKSCS2008 | 00 00 4e       | 3f
UTF-32LE       | BIG5-HKSCS2008 | 00             | 3f
BIG5-HKSCS2008 | UTF-8          | a4             | ef bf bd
BIG5-HKSCS2008 | UTF-16LE       | 88             | fd ff
BIG5-HKSCS2008 | UCS-2BE        | fe             | 00 3f
CASES

# The cut character alone in the last read of a pipe, after a letter that
# waits for a combining mark.
{ bytes c3 8a; sleep 0.3; bytes e4; } | "$ICVCONV" -f UTF-8 -t BIG5-HKSCS2008 --illegal=subst \
    >"$work/stdout" 2>"$work/stderr"
expect_eq "a letter, then the cut character in a read of its own" "88 66 3f" "$(hex <"$work/stdout")"
# At the end of a file longer than a read.
{ head -c 100000 /dev/zero | tr '\0' a; bytes a4; } >"$work/long"
run -f BIG5-HKSCS2008 -t UTF-8 --illegal=subst "$work/long"
expect_eq "the end of a long file" "61 61 ef bf bd" "${out: -14}"
# Each input of several ends its own text.
bytes 41 a4 >"$work/one"
bytes 42 >"$work/two"
run -f BIG5-HKSCS2008 -t UTF-8 --illegal=hex "$work/one" "$work/two"
expect_eq "each input ends its text" "41 $(il_hex UTF-8 a4) 42" "$out"
# Cut after the start of a hex sequence that waits to be restored: the
# held letters are text, the cut character illegal input like any other.
for flag in --illegal=subst --illegal=drop; do
    conv 49 4c 2d c3 -- -f UTF-8 -t BIG5-HKSCS2008 --restore-hex=all $flag
    [[ $flag == --illegal=subst ]] && want="49 4c 2d 3f 0" || want="49 4c 2d 0"
    expect_eq "a held IL- then a cut character, $flag" "$want" "$out $rc"
done

finish
