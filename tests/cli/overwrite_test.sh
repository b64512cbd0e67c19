#!/bin/bash
# -o into a file that cannot be replaced: refused unless --overwrite asks
# for it; then the output is copied into the file so that a full disk or a
# signal leaves it with its old content or the whole new one.
source "$(dirname "$0")/lib.sh"

# make_input FILE BYTES: UCS-2 input that converts to BYTES bytes of 'A'.
make_input() { perl -e 'print "\0A" x $ARGV[0]' "$2" >"$1"; }
# old_file FILE BYTES: FILE of BYTES bytes of 'o', with a second hard link.
old_file() {
    rm -f "$1" "$1.link"
    perl -e 'print "o" x $ARGV[0]' "$2" >"$1"
    ln "$1" "$1.link"
}
same_bytes() { cmp -s "$1" "$2"; }

# The full-disk cases, on a small tmpfs in a mount namespace of their own
# (run as: overwrite_test.sh --full-disk FOLDER).
if [[ "${1:-}" == "--full-disk" ]]; then
    small=$2
    mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null || exit 77
    make_input "$work/input" 204800  # 200 KiB of output, where the old file has 100 KiB
    perl -e 'print "A" x 204800' >"$work/want"
    free_bytes() { echo $(($(stat -f -c '%a * %S' "$small"))); }
    # Room for the unnamed temporary file beside the file (200 KiB), not
    # for the reservation of the new content besides.
    for fallocate in real missing; do
        env=()
        if [[ $fallocate == missing ]]; then
            [[ -n "${ICV_SANITIZE:-}" ]] && continue # a preloaded library does not mix with them
            env=(LD_PRELOAD="$SIGNAL_MIDWAY" MIDWAY_NO_FALLOCATE=1)
        fi
        old_file "$small/target" 102400
        cp "$small/target" "$work/old"
        rm -f "$small/filler"
        head -c $(($(free_bytes) - 248 * 1024)) /dev/zero >"$small/filler"
        env "${env[@]}" "$ICVCONV" --overwrite -o "$small/target" "$work/input" 2>"$work/stderr"
        expect_eq "full disk, fallocate $fallocate: exit status" "2" "$?"
        expect_eq "full disk, fallocate $fallocate: message" \
            "icvconv: $small/target: write error: No space left on device" "$(cat "$work/stderr")"
        if same_bytes "$work/old" "$small/target.link"; then
            pass "full disk, fallocate $fallocate: old content kept"
        else
            fail "full disk, fallocate $fallocate: old content kept"
            echo "  size now $(stat -c %s "$small/target")"
        fi
        rm -f "$small/filler"
        env "${env[@]}" "$ICVCONV" --overwrite -o "$small/target" "$work/input"
        expect_eq "room enough, fallocate $fallocate: exit status" "0" "$?"
        same_bytes "$work/want" "$small/target.link" && pass "room enough, fallocate $fallocate: new content" ||
            fail "room enough, fallocate $fallocate: new content"
    done
    finish
    exit
fi

bytes 00 41 00 42 >"$work/good"

# Refused without --overwrite, before anything is converted; written with it.
old_file "$work/linked" 3
"$ICVCONV" -o "$work/linked" "$work/good" 2>"$work/stderr"
expect_eq "hard-linked file: refused" "2" "$?"
expect_eq "hard-linked file: message" \
    "icvconv: $work/linked: has other hard links, which a replacement would not keep; --overwrite writes the output into it" \
    "$(cat "$work/stderr")"
expect_eq "hard-linked file: unchanged" "ooo" "$(cat "$work/linked.link")"
"$ICVCONV" --overwrite -o "$work/linked" "$work/good"
expect_eq "hard-linked file, --overwrite: written" "0 41 42" "$? $(hex <"$work/linked.link")"

# A signal in the middle of the copy takes effect once the file holds the
# whole output, longer or shorter than the old content.
if [[ -n "${ICV_SANITIZE:-}" ]]; then
    echo "skip: a signal in the middle of the copy (a preloaded library does not mix with the sanitizers)"
else
    for sizes in "100 3000" "3000 100"; do
        read -r old new <<<"$sizes"
        old_file "$work/target" "$old"
        make_input "$work/input" "$new"
        perl -e 'print "A" x $ARGV[0]' "$new" >"$work/want"
        LD_PRELOAD="$SIGNAL_MIDWAY" MIDWAY_FILE="$work/target" MIDWAY_SIGNAL=15 \
            "$ICVCONV" --overwrite -o "$work/target" "$work/input"
        expect_eq "SIGTERM in the copy, $old bytes to $new: ends by the signal" "$((128 + 15))" "$?"
        same_bytes "$work/want" "$work/target.link" && pass "SIGTERM in the copy, $old bytes to $new: whole output" ||
            fail "SIGTERM in the copy, $old bytes to $new: whole output ($(stat -c %s "$work/target") bytes)"
    done
fi

# SIGTERM while a slow input is converted: the file is not touched.
old_file "$work/target" 3
mkfifo "$work/fifo"
"$ICVCONV" --overwrite -o "$work/target" <"$work/fifo" 2>/dev/null &
pid=$!
exec 3>"$work/fifo"
bytes 00 41 >&3
sleep 0.2
kill -TERM "$pid"
wait "$pid"
expect_eq "SIGTERM while converting: ends by the signal" "$((128 + 15))" "$?"
exec 3>&-
expect_eq "SIGTERM while converting: unchanged" "ooo" "$(cat "$work/target.link")"

# A full disk during the copy.
if [[ $EUID -ne 0 ]]; then
    echo "skip: full disk (mounting a small tmpfs in a mount namespace needs root)"
elif ! unshare -m true 2>/dev/null; then
    echo "skip: full disk (no mount namespace can be made here: unshare -m fails)"
else
    mkdir -p "$work/small"
    unshare -m bash "$0" --full-disk "$work/small"
    rc=$?
    if [[ $rc -eq 77 ]]; then
        echo "skip: full disk (no tmpfs can be mounted in the mount namespace)"
    else
        expect_eq "full disk cases" "0" "$rc"
    fi
fi

finish
