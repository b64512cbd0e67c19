#!/bin/bash
# Many files on one machine: icvconv run once per file by xargs -P and by GNU
# parallel, as the README shows. Each file's errors stay its own: the file is
# named in the message, no output file is left for it, the others are
# converted, and the runner's exit status tells that one failed.
source "$(dirname "$0")/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src="$tmp/src"
mkdir -p "$src/a/b" "$src/c" "$src/d"
printf 'A\xe4\xb8\x80\n' >"$src/a/one.txt"            # A 一
printf '\xc3\x8a\xcc\x84\n' >"$src/a/b/two.txt"       # Ê̄, one Big5 code
printf 'A\xffB\n' >"$src/c/bad.txt"                   # illegal byte at offset 1
printf 'B\n' >"$src/d/name with spaces.txt"
bin_dir=$(dirname "$ICVCONV")
export PATH="$bin_dir:$PATH"

check_tree() { # check_tree <runner> <dst>
    expect_eq "$1: a/one.txt" "41 a4 40 0a" "$(hex <"$2/a/one.txt")"
    expect_eq "$1: a/b/two.txt" "88 62 0a" "$(hex <"$2/a/b/two.txt")"
    expect_eq "$1: a name with spaces" "42 0a" "$(hex <"$2/d/name with spaces.txt")"
    expect_eq "$1: no output for the bad file" "absent" "$([ -e "$2/c/bad.txt" ] && echo present || echo absent)"
}

# xargs: exit status 123 when any run failed; each message names its file.
dst="$tmp/xargs"
rc=0
(cd "$src" && find . -type f -print0 |
    xargs -0 -P 4 -n 1 sh -c \
        'mkdir -p "$0/${1%/*}" && exec icvconv -f UTF-8 -t BIG5-HKSCS2008 -o "$0/$1" "$1"' "$dst") \
    2>"$tmp/xargs.err" || rc=$?
expect_eq "xargs: exit status" "123" "$rc"
expect_eq "xargs: the message names the file" \
    "icvconv: ./c/bad.txt: illegal input sequence at byte offset 1" "$(cat "$tmp/xargs.err")"
check_tree xargs "$dst"

# GNU parallel: exit status is the number of failed runs; the job log has
# each file's exit status.
if command -v parallel >/dev/null && parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
    dst="$tmp/parallel"
    rc=0
    (cd "$src" && find . -type f -print0 |
        parallel --will-cite -0 -j 4 --joblog "$tmp/jobs.log" \
            "mkdir -p $dst/{//} && icvconv -f UTF-8 -t BIG5-HKSCS2008 -o $dst/{} {}") \
        2>"$tmp/parallel.err" || rc=$?
    expect_eq "parallel: exit status (failed runs)" "1" "$rc"
    expect_eq "parallel: the message names the file" \
        "icvconv: ./c/bad.txt: illegal input sequence at byte offset 1" "$(cat "$tmp/parallel.err")"
    expect_eq "parallel: the job log's failed file" "1 ./c/bad.txt" \
        "$(awk -F'\t' 'NR > 1 && $7 != 0 { n = split($9, w, " "); print $7, w[n] }' "$tmp/jobs.log")"
    check_tree parallel "$dst"
else
    echo "skip: GNU parallel is not installed"
fi

finish
