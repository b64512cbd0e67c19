#!/bin/bash
# icvconv's output: -o replaces FILE only on success, and write errors (a
# closed pipe, a full disk) are reported.
source "$(dirname "$0")/lib.sh"

bytes 00 41 00 42 >"$work/good"
bytes 00 43 d8 00 >"$work/bad"
no_temp_left() { ! ls -A "$1" | grep -q '\.icvconv-'; }

# Success: FILE is created with the usual permissions, or replaced keeping its own.
(umask 022 && "$ICVCONV" -o "$work/new" "$work/good")
expect_eq "-o: exit status" "0" "$?"
expect_eq "-o: content" "41 42" "$(hex <"$work/new")"
expect_eq "-o: new file mode" "644" "$(stat -c %a "$work/new")"
printf 'old' >"$work/kept"
chmod 600 "$work/kept"
"$ICVCONV" -o "$work/kept" "$work/good"
expect_eq "-o: replaced content" "41 42" "$(hex <"$work/kept")"
expect_eq "-o: replaced file keeps its mode" "600" "$(stat -c %a "$work/kept")"
"$ICVCONV" --output="$work/long" "$work/good"
expect_eq "--output=FILE" "41 42" "$(hex <"$work/long")"

# Failure: FILE stays as it was and no temporary file is left.
bytes 00 41 00 >"$work/odd"
for why in "illegal input|$work/bad|1" "incomplete input|$work/odd|1" \
    "missing second input|$work/good $work/missing|1"; do
    IFS='|' read -r name inputs want_rc <<<"$why"
    printf 'previous' >"$work/target"
    read -ra files <<<"$inputs"
    "$ICVCONV" -o "$work/target" "${files[@]}" 2>/dev/null
    expect_eq "-o on $name: exit status" "$want_rc" "$?"
    expect_eq "-o on $name: FILE unchanged" "previous" "$(cat "$work/target")"
    if no_temp_left "$work"; then pass "-o on $name: no temporary file"; else
        fail "-o on $name: no temporary file"; ls -A "$work"; fi
done
rm -f "$work/gone"
"$ICVCONV" -o "$work/gone" "$work/bad" 2>/dev/null
[[ -e "$work/gone" ]] && fail "-o on failure: FILE not created" || pass "-o on failure: FILE not created"

# The input itself as the output: read first, replaced at the end.
cp "$work/good" "$work/inplace"
"$ICVCONV" -o "$work/inplace" "$work/inplace"
expect_eq "-o FILE that is also the input" "41 42" "$(hex <"$work/inplace")"

# Through a symbolic link the file pointed to is replaced; the link stays.
printf 'old' >"$work/real"
ln -s real "$work/link"
"$ICVCONV" -o "$work/link" "$work/good"
expect_eq "-o through a link: link kept" "real" "$(readlink "$work/link")"
expect_eq "-o through a link: file replaced" "41 42" "$(hex <"$work/real")"

# An output folder that does not exist.
"$ICVCONV" -o "$work/nodir/out" "$work/good" 2>"$work/stderr"
expect_eq "-o in a missing folder: exit status" "2" "$?"
expect_eq "-o in a missing folder: message" "icvconv: $work/nodir/out: No such file or directory" \
    "$(cat "$work/stderr")"

# Interrupted by SIGTERM while reading a pipe: FILE unchanged, temporary file removed.
printf 'previous' >"$work/target"
mkfifo "$work/fifo"
"$ICVCONV" -o "$work/target" <"$work/fifo" 2>/dev/null &
pid=$!
exec 3>"$work/fifo"
bytes 00 41 >&3
for ((i = 0; i < 100; i++)); do ls -A "$work" | grep -q '\.icvconv-' && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
expect_eq "SIGTERM: ends by the signal" "$((128 + 15))" "$?"
exec 3>&-
expect_eq "SIGTERM: FILE unchanged" "previous" "$(cat "$work/target")"
if no_temp_left "$work"; then pass "SIGTERM: temporary file removed"; else
    fail "SIGTERM: temporary file removed"; ls -A "$work"; fi

# A closed pipe ends the tool quietly by SIGPIPE, as it ends iconv, also
# when the parent ignores the signal.
perl -e 'print "\0A" x (4 << 20)' >"$work/big"
{ "$ICVCONV" "$work/big" 2>"$work/stderr"; echo $? >"$work/rc"; } | head -c 10 >/dev/null
expect_eq "closed pipe: ended by SIGPIPE" "$((128 + 13))" "$(cat "$work/rc")"
expect_eq "closed pipe: nothing said" "" "$(cat "$work/stderr")"
{ trap '' PIPE; "$ICVCONV" "$work/big" 2>"$work/stderr"; echo $? >"$work/rc"; } | head -c 10 >/dev/null
expect_eq "closed pipe, SIGPIPE ignored: ended by SIGPIPE" "$((128 + 13))" "$(cat "$work/rc")"
expect_eq "closed pipe, SIGPIPE ignored: nothing said" "" "$(cat "$work/stderr")"

# A full disk.
"$ICVCONV" "$work/good" >/dev/full 2>"$work/stderr"
expect_eq "full disk: exit status" "2" "$?"
expect_eq "full disk: message" "icvconv: standard output: write error: No space left on device" \
    "$(cat "$work/stderr")"

finish
