#!/bin/bash
# icvconv decoding Big5-HKSCS:2008 into every Unicode form: the sample text,
# what becomes of illegal and non-identical characters, the messages, and the
# IL--/NI-- text encoded back into the original bytes.
source "$SOURCE_DIR/tests/cli/lib.sh"

read -ra forms <<<"${FORMS:?the targets of the decoding modules}"

# The sample text in each form: the committed UCS-2BE text, put into the
# other forms by glibc (a peer, for Unicode forms only).
for form in "${forms[@]}"; do
    iconv -f UCS-2BE -t "$form" "$SAMPLES_DIR/hello.ucs2be" >"$work/want.$form"
    stdin_file="$SAMPLES_DIR/hello.big5hkscs" run -f BIG5-HKSCS2008 -t "$form"
    expect_eq "hello sample to $form" "$(hex <"$work/want.$form")" "$out"
    expect_eq "hello sample to $form: exit status" 0 "$rc"
    expect_eq "hello sample to $form: no message" "" "$err"
done

# Case table: input bytes | target and options | output bytes | exit status.
while IFS='|' read -r input opts want want_rc; do
    [[ -z "$input" || "$input" == \#* ]] && continue
    read -ra args <<<"$opts"
    input=$(trim "$input") want=$(trim "$want") want_rc=$(trim "$want_rc")
    conv $input -- -s -f BIG5-HKSCS2008 "${args[@]}"
    expect_eq "[$input] $opts: output" "$want" "$out"
    expect_eq "[$input] $opts: exit status" "$want_rc" "$rc"
done <<'CASES'
# a plane-2 character, and a code that decodes to two code points
9c 71 88 62 | -t UTF-8 | f0 a0 80 a1 c3 8a cc 84 | 0
9c 71 88 62 | -t UTF-16LE | 40 d8 21 dc ca 00 04 03 | 0
9c 71 88 62 | -t UTF-32BE | 00 02 00 21 00 00 00 ca 00 00 03 04 | 0
# plane 2 has no UCS-2 form
41 9c 71 | -t UCS-2BE | 00 41 | 1
41 9c 71 | -t UCS-2BE --unmappable=subst | 00 41 00 3f | 0
41 9c 71 | -t UCS-2BE --unmappable=drop | 00 41 | 0
41 9c 71 | -t UCS-2BE --unmappable=hex | 00 41 00 4e 00 49 00 2d 00 2d 00 39 00 43 00 4e 00 49 00 2d 00 2d 00 37 00 31 | 0
# illegal: 0x80, an unassigned code, a lead byte before a newline
41 80 42 | -t UTF-8 | 41 | 1
41 80 42 | -t UTF-8 --illegal=subst | 41 ef bf bd 42 | 0
41 80 42 | -t UCS-2BE --illegal=subst | 00 41 00 3f 00 42 | 0
41 a4 0a 42 | -t UTF-8 --illegal=drop | 41 0a 42 | 0
41 a4 0a 42 | -t UTF-8 -c | 41 0a 42 | 0
# a lead byte before an ASCII byte it makes no character with: the lead byte
# alone is illegal, the ASCII byte is read again; before a byte of 80..FF the
# two bytes are one illegal unit
78 81 41 79 | -t UTF-8 | 78 | 1
78 81 41 79 | -t UTF-8 -c | 78 41 79 | 0
78 81 41 79 | -t UTF-8 --illegal=drop | 78 41 79 | 0
78 81 41 79 | -t UTF-16LE --illegal=subst | 78 00 fd ff 41 00 79 00 | 0
78 81 41 79 | -t UCS-2BE --illegal=subst | 00 78 00 3f 00 41 00 79 | 0
41 87 66 42 | -t UTF-8 --illegal=hex | 41 49 4c 2d 2d 38 37 66 42 | 0
78 a3 c0 79 | -t UTF-8 -c | 78 79 | 0
78 a3 c0 79 | -t UTF-8 --illegal=hex | 78 49 4c 2d 2d 41 33 49 4c 2d 2d 43 30 79 | 0
# a lead byte cut off by the end of the input
41 a4 | -t UTF-8 -c | 41 | 0
CASES

conv 41 80 42 -- -f BIG5-HKSCS2008 -t UTF-8
expect_has "illegal byte: its offset" "illegal input sequence at byte offset 1" "$err"
conv 41 a4 -- -f BIG5-HKSCS2008 -t UTF-8
expect_has "lead byte at the end" "incomplete character at end of input" "$err"
conv 9c 71 -- -f BIG5-HKSCS2008 -t UCS-2BE
expect_eq "plane 2 into UCS-2BE: the error names the code and its character" \
    "icvconv: standard input: cannot convert \\x9C\\x71 (U+20021) at byte 0" "$err"

# Whatever does not decode, kept as text, is turned back into its bytes.
sample="$SAMPLES_DIR/undecodable.big5hkscs"
for form in "${forms[@]}"; do
    "$ICVCONV" -s -f BIG5-HKSCS2008 -t "$form" --illegal=hex --unmappable=hex "$sample" >"$work/text"
    expect_eq "undecodable sample to $form: exit status" 0 "$?"
    "$ICVCONV" -f "$form" -t BIG5-HKSCS2008 --restore-hex=all "$work/text" >"$work/back"
    expect_eq "undecodable sample to $form and back: exit status" 0 "$?"
    if cmp -s "$work/back" "$sample"; then pass "undecodable sample to $form and back"
    else fail "undecodable sample to $form and back"; fi
done
# The same for 2 MB, so that the tool's calls cut the text everywhere: ASCII
# false starts of hex text (N, IL-, NI--f, ...) right before bytes that do
# not decode, hanzi, plane-2 codes, and filler that holds no hex digit.
perl -e '
    my $x = 12345;
    sub r { $x = ($x * 1103515245 + 12345) % 2147483648; return ($x >> 8) % $_[0]; }
    my @start = ("N", "I", "NI", "IL", "IL-", "NI-", "IL--4", "NI--f");
    my @bad = ("\x80", "\xff", "\xa4\x20", "\xa4\x0a", "\x87\x66");
    my @fill = split //, "ghjkmopqrstuvwxyz ,.\n";
    my $out = "";
    while (length($out) < 2 * 1024 * 1024) {
        my $k = r(6);
        if ($k == 0) { $out .= $start[r(scalar @start)]; }
        elsif ($k == 1) { $out .= $bad[r(scalar @bad)]; }
        elsif ($k == 2) { $out .= chr(0xa4 + r(0x22)) . chr(r(2) ? 0x40 + r(0x3f) : 0xa1 + r(0x5e)); }
        elsif ($k == 3) { $out .= "\x9c\x71"; }
        else { $out .= $fill[r(scalar @fill)] for 1 .. 1 + r(4); }
    }
    print $out;' >"$work/large"
for form in "${forms[@]}"; do
    "$ICVCONV" -s -f BIG5-HKSCS2008 -t "$form" --illegal=hex --unmappable=hex "$work/large" \
        | "$ICVCONV" -f "$form" -t BIG5-HKSCS2008 --restore-hex=all >"$work/back"
    if cmp "$work/back" "$work/large"; then pass "2 MB to $form and back"
    else fail "2 MB to $form and back"; fi
done
"$ICVCONV" -s -f BIG5-HKSCS2008 -t UTF-8 --illegal=hex "$sample" >"$work/text"
if cmp -s "$work/text" "$SAMPLES_DIR/undecodable.utf8"; then pass "undecodable sample as UTF-8 text"
else fail "undecodable sample as UTF-8 text"; fi

finish
