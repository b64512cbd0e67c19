#!/bin/bash
# icvconv with the modules from the Unicode forms: each form converts a file
# holding plane-2 characters and a composed sequence, and -l lists every pair.
source "$SOURCE_DIR/tests/cli/lib.sh"

# U+20021 U+2ADFF U+2F9D4 (plane 2), A, U+00CA U+0304 (composed), U+4E00,
# U+1F600 (no Big5-HKSCS form), a newline; as UTF-8, then in each form by
# glibc's iconv.
bytes f0 a0 80 a1 f0 aa b7 bf f0 af a7 94 41 c3 8a cc 84 e4 b8 80 f0 9f 98 80 0a >"$work/text.UTF-8"
want="9c 71 87 dc 8f f0 41 88 62 a4 40 3f 0a"

read -ra forms <<<"${FORMS:?the forms of the composing modules}"
for form in "${forms[@]}"; do
    [[ $form == UTF-8 ]] || iconv -f UTF-8 -t "$form" "$work/text.UTF-8" >"$work/text.$form"
    run -s --unmappable=subst -f "$form" -t BIG5-HKSCS2008 "$work/text.$form"
    expect_eq "-f $form: output" "$want" "$out"
    expect_eq "-f $form: exit status" 0 "$rc"
    # by default the character without a form stops the conversion
    run -f "$form" -t BIG5-HKSCS2008 "$work/text.$form"
    expect_has "-f $form: the unmappable character is reported" "cannot convert U+1F600 at byte" "$err"
    expect_eq "-f $form: what came before it, exit status 1" "${want% 3f 0a} 1" "$out $rc"
done

# Ill-formed UTF-8: stopped at the first illegal unit, or each maximal
# subpart replaced on its own (ED A0 80, a surrogate, is three).
conv 41 ed a0 80 42 -- -f UTF-8 -t BIG5-HKSCS2008
expect_eq "illegal UTF-8 stops: output" "41" "$out"
expect_eq "illegal UTF-8 stops: exit status" 1 "$rc"
conv 41 ed a0 80 42 -- -f UTF-8 -t BIG5-HKSCS2008 --illegal=subst
expect_eq "illegal UTF-8, subst" "41 3f 3f 3f 42" "$out"
# a sequence cut off by the end of the file is reported as such, or with
# --illegal=subst replaced as one illegal unit
conv 41 f0 a0 80 -- -f UTF-8 -t BIG5-HKSCS2008
expect_eq "UTF-8 cut off at the end: output" "41" "$out"
expect_eq "UTF-8 cut off at the end: exit status" 1 "$rc"
expect_has "UTF-8 cut off at the end: message" "incomplete character at end of input" "$err"
conv 41 f0 a0 80 -- -f UTF-8 -t BIG5-HKSCS2008 --illegal=subst
expect_eq "UTF-8 cut off at the end, subst" "41 3f 0" "$out $rc"

run --list-modules
read -ra pairs <<<"${PAIRS:?every pair of the module table, as FROM%TO}"
for module in "${pairs[@]}"; do
    pair="${module%%%*} -> ${module#*%}"
    if grep -q "^$pair	" "$work/stdout"; then
        pass "-l lists $pair"
    else
        fail "-l lists $pair"
        cat "$work/stdout"
    fi
done

finish
