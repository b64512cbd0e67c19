#!/bin/bash
# icvconv_test.sh ICVCONV WITH_TRANSLIT_DIR WITHOUT_TRANSLIT_DIR
# icvconv --unmappable=translit through a module that loads the
# transliteration module, and one whose handle gets none: then one warning
# for the run (not one per input), and none with -s.
set -uo pipefail
icvconv=$1 with=$2 without=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/translit-icvconv.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset ICV_MODULE_PATH
failures=0
expect_eq() {
    if [[ "$2" == "$3" ]]; then echo "ok: $1"; else
        echo "FAIL: $1"; echo "  want: $2"; echo "  got:  $3"; failures=$((failures + 1)); fi
}
# "© € ½ ç NBSP 爲" in UCS-2BE, twice as two inputs.
printf '\x00\xa9\x00\x20\x20\xac\x00\x20\x00\xbd\x00\x20\x00\xe7\x00\x20\x00\xa0\x00\x20\x72\x32' \
    >"$work/in"
run() { "$icvconv" -f UCS-2BE -t BIG5-HKSCS2008 --unmappable=translit "$@" "$work/in" "$work/in" \
    >"$work/out" 2>"$work/err"; }
warning="icvconv: no transliteration module is loaded; characters without an identical form get the replacement character"

run --module-dir "$with"
expect_eq "with the module: exit status" 0 "$?"
expect_eq "with the module: output" "$(printf '(C) EUR  1/2  c   \xac\xb0(C) EUR  1/2  c   \xac\xb0' | od -An -tx1)" \
    "$(od -An -tx1 <"$work/out")"
expect_eq "with the module: no warning" "" "$(cat "$work/err")"

run --module-dir "$without"
expect_eq "without the module: exit status" 0 "$?"
expect_eq "without the module: output" "$(printf '? ? ? ? ? ?? ? ? ? ? ?' | od -An -tx1)" \
    "$(od -An -tx1 <"$work/out")"
expect_eq "without the module: one warning" "$warning" "$(cat "$work/err")"

run --module-dir "$without" -s
expect_eq "without the module, -s: no warning" "" "$(cat "$work/err")"
exit $((failures > 0))
