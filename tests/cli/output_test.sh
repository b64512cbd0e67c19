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

# A dangling link: the file it names is created, the link stays a link.
ln -s made "$work/dangling"
"$ICVCONV" -o "$work/dangling" "$work/good"
expect_eq "-o through a dangling link: link kept" "made" "$(readlink "$work/dangling")"
expect_eq "-o through a dangling link: file made" "41 42" "$(hex <"$work/made")"

# Special files are written to, never replaced by a regular file.
mkfifo "$work/fifo_out"
cat "$work/fifo_out" >"$work/from_fifo" &
reader=$!
"$ICVCONV" -o "$work/fifo_out" "$work/good"
expect_eq "-o FIFO: exit status" "0" "$?"
wait "$reader"
expect_eq "-o FIFO: the reader gets the output" "41 42" "$(hex <"$work/from_fifo")"
[[ -p "$work/fifo_out" ]] && pass "-o FIFO: still a FIFO" || fail "-o FIFO: still a FIFO"
perl -MIO::Socket::UNIX -e '
    my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die $!;
    open(my $f, ">", $ARGV[1]) or die $!;
    my $c = $s->accept or die $!;
    while (sysread($c, my $b, 4096)) { print $f $b }' "$work/sock" "$work/from_sock" &
listener=$!
for ((i = 0; i < 100; i++)); do [[ -S "$work/sock" ]] && break; sleep 0.05; done
"$ICVCONV" -o "$work/sock" "$work/good"
expect_eq "-o socket: exit status" "0" "$?"
wait "$listener"
expect_eq "-o socket: the listener gets the output" "41 42" "$(hex <"$work/from_sock")"
[[ -S "$work/sock" ]] && pass "-o socket: still a socket" || fail "-o socket: still a socket"
if [[ $EUID -eq 0 ]] && mknod "$work/null" c 1 3 2>/dev/null; then
    "$ICVCONV" -o "$work/null" "$work/good"
    expect_eq "-o device: exit status" "0" "$?"
    [[ -c "$work/null" ]] && pass "-o device: still a device" || fail "-o device: still a device"
else
    echo "skip: -o device (mknod needs root)"
fi

# A file with other hard links keeps them (with --overwrite): its content
# is replaced, on success only.
printf 'old' >"$work/linked"
ln "$work/linked" "$work/other_name"
"$ICVCONV" --overwrite -o "$work/linked" "$work/good"
expect_eq "-o hard-linked file: the other name sees the output" "41 42" "$(hex <"$work/other_name")"
expect_eq "-o hard-linked file: still 2 links" "2" "$(stat -c %h "$work/linked")"
"$ICVCONV" --overwrite -o "$work/linked" "$work/bad" 2>/dev/null
expect_eq "-o hard-linked file on failure: unchanged" "41 42" "$(hex <"$work/other_name")"

# A folder fails at once, before any input is read.
mkdir -p "$work/folder"
"$ICVCONV" -o "$work/folder" "$work/bad" 2>"$work/stderr"
expect_eq "-o folder: exit status" "2" "$?"
expect_eq "-o folder: message, before converting" "icvconv: $work/folder: Is a directory" \
    "$(cat "$work/stderr")"

# Names up to NAME_MAX bytes, new and replaced.
for len in 240 255; do
    long="$work/$(printf 'n%.0s' $(seq "$len"))"
    "$ICVCONV" -o "$long" "$work/good"
    expect_eq "-o name of $len bytes" "0 41 42" "$? $(hex <"$long")"
    "$ICVCONV" -o "$long" "$work/good"
    expect_eq "-o name of $len bytes, replaced" "0 41 42" "$? $(hex <"$long")"
done

# A file the user may not write is not replaced, even in a folder open to
# all (as iconv: Permission denied); a writable file in a folder the user
# may not write, or one whose group a new file of the user's cannot have,
# is written in place with --overwrite and refused without.
as_user=()
if [[ $EUID -eq 0 ]] && command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
if [[ $EUID -ne 0 || ${#as_user[@]} -gt 0 ]]; then
    shared="$work/shared"
    mkdir -p "$shared"
    chmod 1777 "$shared"
    chmod 755 "$work"
    printf 'previous' >"$shared/readonly"
    chmod 444 "$shared/readonly"
    "${as_user[@]}" "$ICVCONV" -o "$shared/readonly" "$work/good" 2>"$work/stderr"
    expect_eq "-o unwritable file: exit status" "2" "$?"
    expect_eq "-o unwritable file: message" "icvconv: $shared/readonly: Permission denied" \
        "$(cat "$work/stderr")"
    expect_eq "-o unwritable file: unchanged" "previous" "$(cat "$shared/readonly")"
    closed="$work/closed"
    mkdir -p "$closed"
    printf 'previous' >"$closed/mine"
    [[ $EUID -eq 0 ]] && chown nobody "$closed/mine"
    chmod 644 "$closed/mine"
    chmod 555 "$closed"
    # refused_then_overwritten NAME FILE WHY: refused with WHY, FILE as it
    # was; written in place with --overwrite.
    refused_then_overwritten() {
        "${as_user[@]}" "$ICVCONV" -o "$2" "$work/good" 2>"$work/stderr"
        expect_eq "-o $1: refused, unchanged" "2 previous" "$? $(cat "$2")"
        expect_eq "-o $1: message" "icvconv: $2: $3; --overwrite writes the output into it" \
            "$(cat "$work/stderr")"
        "${as_user[@]}" "$ICVCONV" --overwrite -o "$2" "$work/good"
        expect_eq "-o $1, --overwrite: written in place" "0 41 42" "$? $(hex <"$2")"
    }
    refused_then_overwritten "file in an unwritable folder" "$closed/mine" \
        "is in a folder the user may not write"
    chmod 755 "$closed"
    if [[ $EUID -eq 0 ]]; then
        printf 'previous' >"$shared/group"
        chown nobody:root "$shared/group"
        chmod 664 "$shared/group"
        refused_then_overwritten "file of another group" "$shared/group" \
            "has an owner or group that a replacement would not keep"
        expect_eq "-o file of another group, --overwrite: group kept" "nobody:root" \
            "$(stat -c %U:%G "$shared/group")"
    fi
    chmod 700 "$work"
else
    echo "skip: -o permissions (root without setpriv)"
fi
if [[ $EUID -eq 0 ]]; then
    printf 'old' >"$work/owned"
    chown nobody:nogroup "$work/owned"
    chmod 640 "$work/owned"
    "$ICVCONV" -o "$work/owned" "$work/good"
    expect_eq "-o keeps owner, group and mode" "nobody:nogroup 640 41 42" \
        "$(stat -c '%U:%G %a' "$work/owned") $(hex <"$work/owned")"
else
    echo "skip: -o keeping another owner (needs root)"
fi

# An output folder that does not exist.
"$ICVCONV" -o "$work/nodir/out" "$work/good" 2>"$work/stderr"
expect_eq "-o in a missing folder: exit status" "2" "$?"
expect_eq "-o in a missing folder: message" "icvconv: $work/nodir/out: No such file or directory" \
    "$(cat "$work/stderr")"

# Interrupted by a signal while reading a pipe: FILE unchanged, temporary
# file removed, the tool ended by the signal; for every signal that ends a
# process by default (started with each at its default, as a background job
# of a script would have SIGINT and SIGQUIT ignored).
mkfifo "$work/fifo"
for sig in TERM HUP INT QUIT ALRM USR1 USR2 XFSZ PROF VTALRM RTMIN+1; do
    printf 'previous' >"$work/target"
    env --default-signal "$ICVCONV" -o "$work/target" <"$work/fifo" 2>/dev/null &
    pid=$!
    exec 3>"$work/fifo"
    bytes 00 41 >&3
    for ((i = 0; i < 100; i++)); do ls -A "$work" | grep -q '\.icvconv-' && break; sleep 0.05; done
    kill -s "$sig" "$pid"
    wait "$pid"
    rc=$?
    expect_eq "SIG$sig: ends by the signal" "$((128 + $(kill -l "$sig")))" "$rc"
    exec 3>&-
    expect_eq "SIG$sig: FILE unchanged" "previous" "$(cat "$work/target")"
    if no_temp_left "$work"; then pass "SIG$sig: temporary file removed"; else
        fail "SIG$sig: temporary file removed"; ls -A "$work"; rm -f "$work"/.icvconv-*; fi
done

# Closed standard descriptors stay closed to the tool: no file it opens
# takes their place. Reading a closed standard input is an error (as in
# iconv: Bad file descriptor) that leaves FILE as it was; messages for a
# closed standard error are lost, never written into the output; a closed
# standard output cannot take the output.
printf 'previous' >"$work/target"
"$ICVCONV" -o "$work/target" 0<&- 2>"$work/stderr"
expect_eq "closed standard input: exit status" "2" "$?"
expect_eq "closed standard input: message" \
    "icvconv: standard input: read error: Bad file descriptor" "$(cat "$work/stderr")"
expect_eq "closed standard input: FILE unchanged" "previous" "$(cat "$work/target")"
"$ICVCONV" -o "$work/target" - "$work/good" 0<&- 2>/dev/null
expect_eq "closed standard input named '-': exit status, FILE unchanged" "2 previous" \
    "$? $(cat "$work/target")"
"$ICVCONV" -v -o "$work/target" "$work/good" 2>&-
expect_eq "closed standard error: the output only" "0 41 42" "$? $(hex <"$work/target")"
bytes 00 41 03 04 >"$work/replaced"
"$ICVCONV" -o "$work/target" "$work/replaced" 2>&-
expect_eq "closed standard error, an error: its status, FILE unchanged" "1 41 42" \
    "$? $(hex <"$work/target")"
"$ICVCONV" "$work/good" 1>&- 2>"$work/stderr"
expect_eq "closed standard output: exit status" "2" "$?"
expect_eq "closed standard output: message" "icvconv: standard output: Bad file descriptor" \
    "$(cat "$work/stderr")"
printf 'previous' >"$work/target"
"$ICVCONV" -o "$work/target" "$work/bad" 1>&- 2>&-
expect_eq "closed standard output and error, a failure: FILE unchanged" "1 previous" \
    "$? $(cat "$work/target")"
"$ICVCONV" -o "$work/target" "$work/good" 0<&- 1>&- 2>&-
expect_eq "all three closed, -o FILE: converted" "0 41 42" "$? $(hex <"$work/target")"

# -o /dev/stdout, /dev/fd/N, /proc/self/fd/N: the descriptor itself, written
# in place whatever it is open on, never replaced.
"$ICVCONV" -o /dev/stdout "$work/good" | hex >"$work/piped"
expect_eq "-o /dev/stdout into a pipe" "0 41 42" "${PIPESTATUS[0]} $(cat "$work/piped")"
printf '1\n' >"$work/log"
ino=$(stat -c %i "$work/log")
{ printf '2\n'; "$ICVCONV" -o /dev/stdout "$work/good"; printf '3\n'; } >>"$work/log"
expect_eq "-o /dev/stdout appended to a file: the lines kept" "31 0a 32 0a 41 42 33 0a" \
    "$(hex <"$work/log")"
expect_eq "-o /dev/stdout appended to a file: the same file" "$ino" "$(stat -c %i "$work/log")"
{ printf 'x'; "$ICVCONV" -o /dev/stdout "$work/good"; printf 'y'; } >"$work/log"
expect_eq "-o /dev/stdout into a file: at its offset" "78 41 42 79" "$(hex <"$work/log")"
for name in /dev/fd/3 /proc/self/fd/3; do
    printf '1' >"$work/log"
    "$ICVCONV" -o "$name" "$work/good" 3>>"$work/log"
    expect_eq "-o $name appended to a file" "0 31 41 42" "$? $(hex <"$work/log")"
done
ln -s /dev/stdout "$work/to_stdout"
"$ICVCONV" -o "$work/to_stdout" "$work/good" | hex >"$work/piped"
expect_eq "-o a link to /dev/stdout" "0 41 42" "${PIPESTATUS[0]} $(cat "$work/piped")"
"$ICVCONV" -o /dev/fd/3 "$work/good" 3<"$work/log" 2>"$work/stderr"
expect_eq "-o /dev/fd/N open for reading only: refused" \
    "2 icvconv: /dev/fd/3: Bad file descriptor" "$? $(cat "$work/stderr")"
"$ICVCONV" -o /dev/fd/9 "$work/good" 2>"$work/stderr"
expect_eq "-o /dev/fd/N not open: refused" \
    "2 icvconv: /dev/fd/9: Bad file descriptor" "$? $(cat "$work/stderr")"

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
