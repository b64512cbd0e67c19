#!/bin/bash
# A real client of glibc's iconv: vim, with GCONV_PATH at the build's gconv
# folder, writes a UTF-8 buffer holding plane-2 characters with
# fenc=big5-hkscs2008; the file holds exactly the bytes icvconv gives.
source "$SOURCE_DIR/tests/cli/lib.sh"

# U+20021 U+2ADFF U+2F9D4, A, U+00CA U+0304, U+4E00, a newline.
bytes f0 a0 80 a1 f0 aa b7 bf f0 af a7 94 41 c3 8a cc 84 e4 b8 80 0a >"$work/text.txt"

GCONV_PATH="$BUILD_DIR/gconv" "$VIM" -u NONE -i NONE -N -es --cmd 'set encoding=utf-8' \
    -c 'set fileencoding=big5-hkscs2008' -c "write! $work/vim.out" -c 'qall!' \
    "$work/text.txt" </dev/null >"$work/vim.log" 2>&1
expect_eq "vim exit status" 0 "$?"
run -s -f UTF-8 -t BIG5-HKSCS2008 "$work/text.txt"
expect_eq "icvconv: plane 2 and the composed sequence" "9c 71 87 dc 8f f0 41 88 62 a4 40 0a" "$out"
expect_eq "vim writes icvconv's bytes" "$out" "$(hex <"$work/vim.out" 2>/dev/null)"

finish
