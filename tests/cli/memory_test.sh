#!/bin/bash
# Out of memory at every allocation in turn: each run either succeeds with
# the whole output or says "icvconv: out of memory" with exit status 2,
# never dies of a signal or of an uncaught exception, and with -o leaves
# the file as it was and no temporary file behind.
source "$(dirname "$0")/lib.sh"

if [[ -n "${ICV_SANITIZE:-}" ]]; then
    echo "skip: a preloaded allocator does not mix with the sanitizers"
    finish
    exit
fi

# A, U+0304 (replaced), U+00CA U+0304 (composed), a lone surrogate, B.
bytes 00 41 03 04 00 ca 03 04 d8 00 00 42 >"$work/input"
# scenario NAME EXPECTED_OUTPUT_HEX EXPECTED_STATUS ARGS...: every allocation point of one run.
scenario() {
    local name=$1 want=$2 want_rc=$3
    shift 3
    local total bad=0 n rc
    FAIL_ALLOC_COUNT="$work/count" LD_PRELOAD="$FAILING_MALLOC" "$ICVCONV_BIN" -f UCS-2BE -t BIG5-HKSCS2008 "$@" \
        >"$work/stdout" 2>"$work/stderr"
    rc=$?
    total=$(cat "$work/count")
    local got=$(hex <"$work/stdout")
    [[ "$*" == *"-o $work/target"* ]] && got=$(hex <"$work/target")
    expect_eq "$name: without failures" "$want $want_rc" "$got $rc"
    for ((n = 1; n <= total; n++)); do
        printf 'previous' >"$work/target"
        FAIL_ALLOC_AT=$n LD_PRELOAD="$FAILING_MALLOC" "$ICVCONV_BIN" -f UCS-2BE -t BIG5-HKSCS2008 "$@" \
            >"$work/stdout" 2>"$work/stderr"
        rc=$?
        local err
        got=$(hex <"$work/stdout")
        err=$(cat "$work/stderr")
        [[ "$*" == *"-o $work/target"* ]] && got=$(hex <"$work/target")
        if [[ $rc -eq $want_rc && "$got" == "$want" ]]; then
            continue # the failed allocation was one the tool can do without
        fi
        # Out of memory after some output or messages: said last.
        if [[ $rc -eq 2 && "${err##*$'\n'}" == "icvconv: out of memory" ]] &&
            { [[ "$*" != *"-o $work/target"* ]] || [[ "$(cat "$work/target")" == previous ]]; } &&
            ! ls -A "$work" | grep -q '\.icvconv-'; then
            continue
        fi
        bad=$((bad + 1))
        echo "  allocation $n of $total: exit $rc, output [$got], message [$err]"
        ls -A "$work" | grep '\.icvconv-' && rm -f "$work"/.icvconv-*
    done
    expect_eq "$name: each of $total allocations failing" "0" "$bad"
}

scenario "to standard output" "41 3f 88 62" 1 --unmappable=subst "$work/input"
scenario "-o FILE" "41 3f 88 62 3f 42" 0 -o "$work/target" --illegal=subst --unmappable=subst "$work/input"
scenario "-c -v" "41 88 62 42" 0 -c -v "$work/input"
scenario "--unmappable=stop" "41" 1 --unmappable=stop "$work/input"

finish
