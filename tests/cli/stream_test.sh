#!/bin/bash
# icvconv streams: a large input through a pipe in bounded memory with the
# counts summed over all calls, an offset beyond 4 GiB, and the end-of-input
# call when the conversion stops.
source "$(dirname "$0")/lib.sh"

# One unit of mixed text: A, U+4E00, U+00CA U+0304 (composed), U+0304 alone
# (no Big5-HKSCS form), a byte-order mark: 12 bytes in, 6 bytes out, 1 replaced.
# 12-byte units put composed pairs across every kind of read boundary.
units=$((2 << 20)) # 24 MiB of input; a sanitized build converts far slower
[[ -n "${ICV_SANITIZE:-}" ]] && units=$((512 << 10))
gen() {
    perl -e 'my $u = "\0A\x4e\x00\x00\xca\x03\x04\x03\x04\xfe\xff"; my $c = $u x 4096;
             print $c for 1 .. $ARGV[0] / 4096;' "$1"
}
gen 4096 | "$MAXRSS" "$work/small_rss" "$ICVCONV" -v --unmappable=subst >/dev/null 2>"$work/small_err"
gen "$units" | "$MAXRSS" "$work/large_rss" "$ICVCONV" -v --unmappable=subst 2>"$work/large_err" | wc -c >"$work/large_out"
rc=$?
expect_eq "large input: exit status" "0" "$rc"
expect_eq "large input: output size" "$((units * 6))" "$(cat "$work/large_out")"
expect_eq "large input: counts summed over all calls" \
    "icvconv: standard input: $units characters replaced, $((units * 12)) bytes in, $((units * 6)) bytes out" \
    "$(cat "$work/large_err")"
small=$(cat "$work/small_rss")
large=$(cat "$work/large_rss")
echo "peak RSS: $small KiB for 48 KiB of input, $large KiB for $((units * 12 >> 20)) MiB"
allowed=$((units * 12 / 1024 / 4)) # KiB: far less than the output, which is half the input
((allowed > 4096)) && allowed=4096
if ((large - small < allowed)); then pass "large input: memory does not grow with the input"; else
    fail "large input: memory does not grow with the input ($small KiB -> $large KiB)"; fi

# A file above 4 GiB (sparse): the offset of its illegal byte, and the byte counts.
# The stand-in copy module keeps this fast; 0xFF is illegal to it.
big="$work/big"
size=$(((1 << 32) + 6))
truncate -s "$size" "$big"
printf '\xff' | dd of="$big" bs=1 seek=$((size - 1)) conv=notrunc status=none
"$ICVCONV" -v --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$big" >/dev/null 2>"$work/stderr"
expect_eq "above 4 GiB: exit status" "1" "$?"
expect_eq "above 4 GiB: offset, then the counts" \
    "icvconv: $big: illegal input sequence at byte offset $((size - 1))
icvconv: $big: 0 characters replaced, $size bytes in, $((size - 1)) bytes out" "$(cat "$work/stderr")"
rm -f "$big"

# The stand-in module holds a '\' that ends a call's input; when the next
# read starts with an illegal byte, the end-of-input call still writes it.
{ head -c 65535 /dev/zero | tr '\0' a; printf '\\\xff'; } >"$work/held"
"$ICVCONV" --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$work/held" >"$work/out" 2>"$work/stderr"
expect_eq "stop: exit status" "1" "$?"
expect_eq "stop: what the handle held is written" "$(head -c 65535 /dev/zero | tr '\0' a)\\" "$(cat "$work/out")"
expect_eq "stop: offset" "icvconv: $work/held: illegal input sequence at byte offset 65536" "$(cat "$work/stderr")"

# Output larger than the tool's output buffer: the stand-in module writes
# 8 bytes per 'W', so calls end on E2BIG and are repeated until done.
head -c 200000 /dev/zero | tr '\0' W >"$work/wide"
"$ICVCONV" --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$work/wide" | wc -c >"$work/count"
expect_eq "output beyond the buffer: every byte written" "1600000" "$(cat "$work/count")"

# The count of a call whose output does not fit is kept: each 'WWW?' is 25
# bytes out for 4 in, more than the tool's output buffer holds per read.
perl -e 'print "WWW?" x 50000' >"$work/wider"
"$ICVCONV" -v --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$work/wider" 2>"$work/stderr" |
    wc -c >"$work/count"
expect_eq "E2BIG: every byte written" "1250000" "$(cat "$work/count")"
expect_eq "E2BIG: no replaced character lost" \
    "icvconv: $work/wider: 50000 characters replaced, 200000 bytes in, 1250000 bytes out" \
    "$(cat "$work/stderr")"

# Output follows input through a pipe: a line is converted and written
# before the writer closes, also when a character comes in two pieces.
mkfifo "$work/pipe_in" "$work/pipe_out"
"$ICVCONV" <"$work/pipe_in" >"$work/pipe_out" 2>"$work/stderr" &
pid=$!
exec 3>"$work/pipe_in" 4<"$work/pipe_out"
bytes 00 41 00 >&3
sleep 0.2
bytes 0a >&3
line=
read -r -t 10 -u 4 line
expect_eq "pipe: the first line before the input ends" "A" "$line"
bytes 4e 00 00 0a >&3
read -r -t 10 -u 4 line
expect_eq "pipe: the second line" "a4 40" "$(printf '%s' "$line" | hex)"
exec 3>&-
wait "$pid"
expect_eq "pipe: exit status" "0" "$?"
exec 4<&-

finish
