#!/bin/bash
# glibc decoding Big5-HKSCS:2008 through our gconv adapter: iconv(1) both
# ways, plane 2 and the codes that decode to two code points included, and
# vim reading such a file without a conversion error.
source "$SOURCE_DIR/tests/cli/lib.sh"

if [[ -n "$ICV_SANITIZE" ]]; then
    echo "skipped: glibc's programs would load a sanitized adapter"
    exit 77
fi
export GCONV_PATH="$BUILD_DIR/gconv"

# The committed sample with a plane-2 character, and its text in UTF-8 (put
# there by glibc from the committed UCS-2BE text, and U+20021 as bytes).
cat "$SAMPLES_DIR/hello.big5hkscs" >"$work/in.big5"
bytes 9c 71 0a >>"$work/in.big5"
iconv -f UCS-2BE -t UTF-8 "$SAMPLES_DIR/hello.ucs2be" >"$work/want.utf8"
bytes f0 a0 80 a1 0a >>"$work/want.utf8"

iconv -f BIG5-HKSCS2008 -t UTF-8 "$work/in.big5" >"$work/got.utf8" 2>"$work/stderr"
expect_eq "iconv decodes: exit status" 0 "$?"
expect_eq "iconv decodes" "$(hex <"$work/want.utf8")" "$(hex <"$work/got.utf8")"

iconv -f UTF-8 -t BIG5-HKSCS2008 "$work/want.utf8" >"$work/got.big5" 2>"$work/stderr"
expect_eq "iconv encodes: exit status" 0 "$?"
expect_eq "iconv encodes" "$(hex <"$work/in.big5")" "$(hex <"$work/got.big5")"

for form in UTF-16LE UTF-32BE; do
    got=$(iconv -f BIG5-HKSCS2008 -t "$form" "$work/in.big5" | iconv -f "$form" -t UTF-8 | hex)
    expect_eq "iconv decodes to $form" "$(hex <"$work/want.utf8")" "$got"
done

# glibc's own conventions: an illegal byte stops iconv, -c skips it.
bytes 41 80 42 >"$work/illegal.big5"
iconv -f BIG5-HKSCS2008 -t UTF-8 "$work/illegal.big5" >"$work/out" 2>"$work/stderr"
expect_eq "illegal byte: exit status" 1 "$?"
expect_eq "illegal byte: output before it" "41" "$(hex <"$work/out")"
iconv -c -f BIG5-HKSCS2008 -t UTF-8 "$work/illegal.big5" >"$work/out" 2>"$work/stderr"
expect_eq "illegal byte with -c" "41 42" "$(hex <"$work/out")"

# -c skips a lead byte that makes no character with the ASCII byte after it
# alone, and keeps the ASCII byte, as glibc's own BIG5-HKSCS does; a lead byte
# and a byte of 80..FF without a character it skips together.
bytes 78 81 41 79 20 78 87 66 79 20 78 fe 52 0a >"$work/lead-ascii.big5"
for from in BIG5-HKSCS2008 BIG5-HKSCS; do
    iconv -c -f "$from" -t UTF-8 "$work/lead-ascii.big5" >"$work/out" 2>"$work/stderr"
    expect_eq "lead byte before ASCII with -c, from $from" "78 41 79 20 78 66 79 20 78 52 0a" \
        "$(hex <"$work/out")"
done
bytes 78 a3 c0 79 0a | iconv -c -f BIG5-HKSCS2008 -t UTF-8 >"$work/out" 2>"$work/stderr"
expect_eq "lead byte before 80..FF with -c" "78 79 0a" "$(hex <"$work/out")"

# vim reads the file with our decoder and writes it back as UTF-8.
(cd "$work" && vim -u NONE -i NONE -N -es -c 'redir! > vim.msgs' \
    -c 'e ++enc=big5-hkscs2008 in.big5' -c 'redir END' -c 'set fenc=utf-8' \
    -c 'w! vim.utf8' -c 'qa!' </dev/null >/dev/null 2>&1)
msgs=$(cat "$work/vim.msgs" 2>/dev/null)
expect_has "vim converts the file" "[converted]" "$msgs"
if [[ "$msgs" == *ERROR* || "$msgs" == *ILLEGAL* ]]; then
    fail "vim reads without a conversion error"
    echo "  got: $msgs"
else
    pass "vim reads without a conversion error"
fi
expect_eq "vim's text" "$(hex <"$work/want.utf8")" "$(hex <"$work/vim.utf8" 2>/dev/null)"

finish
