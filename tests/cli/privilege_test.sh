#!/bin/bash
# A setuid or setgid icvconv refuses --module-dir, as ICV_MODULE_PATH is
# ignored there: its caller must not choose the code it loads. The tool is
# run with getauxval(AT_SECURE) answering 1 (ICVCONV_AS_SETUID).
source "$(dirname "$0")/lib.sh"

printf 'xy' >"$work/plain"
"$ICVCONV_AS_SETUID" --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$work/plain" \
    >"$work/stdout" 2>"$work/stderr"
expect_eq "privileged --module-dir: exit status" "2" "$?"
expect_has "privileged --module-dir: refused" \
    "icvconv: --module-dir is refused in a setuid or setgid program" "$(cat "$work/stderr")"
expect_eq "privileged --module-dir: nothing converted" "" "$(cat "$work/stdout")"
"$ICVCONV_AS_SETUID" -l --module-dir "$FAKE_MODULE_DIR" >/dev/null 2>&1
expect_eq "privileged -l --module-dir: refused too" "2" "$?"

# The same build converts with the installed search path, and the ordinary
# tool takes the option.
bytes 00 41 >"$work/a"
"$ICVCONV_AS_SETUID" -f UCS-2BE -t BIG5-HKSCS2008 "$work/a" >"$work/stdout" 2>&1
expect_eq "privileged without --module-dir converts" "41" "$(hex <"$work/stdout")"
"$ICVCONV" --module-dir "$FAKE_MODULE_DIR" -f TEST-IN -t TEST-OUT "$work/plain" >"$work/stdout"
expect_eq "unprivileged --module-dir" "78 79" "$(hex <"$work/stdout")"

finish
