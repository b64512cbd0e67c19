# Shared by the icvconv tests: where things are, byte helpers and checks.
# Sourced with the environment set by tests/cli/CMakeLists.txt:
#   ICVCONV, MAXRSS, FAKE_MODULE_DIR, SAMPLES_DIR, BUILD_DIR, SOURCE_DIR,
#   ICV_SANITIZE (the build's sanitizers, empty for none).
set -uo pipefail
unset ICV_MODULE_PATH

failures=0
checks=0
work=$(mktemp -d "${TMPDIR:-/tmp}/icvconv-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Most tests are about the conversion icvconv was first built for. They run
# the tool through a script that names UCS-2BE and BIG5-HKSCS2008 before
# their own options, which come later and win; ICVCONV_BIN is the tool
# itself, whose -f and -t default to the locale's charset.
if [[ -n "${ICVCONV:-}" ]]; then
    ICVCONV_BIN=$ICVCONV
    ICVCONV=$work/icvconv
    printf '#!/bin/sh\nexec "%s" -f UCS-2BE -t BIG5-HKSCS2008 "$@"\n' "$ICVCONV_BIN" >"$ICVCONV"
    chmod +x "$ICVCONV"
fi

# bytes HEX...: writes the bytes, e.g. bytes 00 41 00 EA
bytes() { local h; for h in "$@"; do printf "\\x$h"; done; }
# hex: standard input as lower-case hex pairs separated by spaces
hex() { od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# trim TEXT: TEXT without leading and trailing blanks
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

pass() { checks=$((checks + 1)); echo "ok: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $1"; }

# expect_eq NAME WANT GOT
expect_eq() {
    if [[ "$2" == "$3" ]]; then pass "$1"; else fail "$1"; echo "  want: $2"; echo "  got:  $3"; fi
}
# expect_has NAME NEEDLE HAYSTACK
expect_has() {
    if [[ "$3" == *"$2"* ]]; then pass "$1"; else fail "$1"; echo "  want to contain: $2"; echo "  got: $3"; fi
}

# run ARGS...: runs icvconv with standard input from $stdin_file (default
# empty); sets $out (hex of standard output), $err (standard error), $rc.
stdin_file=/dev/null
run() {
    "$ICVCONV" "$@" <"$stdin_file" >"$work/stdout" 2>"$work/stderr"
    rc=$?
    out=$(hex <"$work/stdout")
    err=$(cat "$work/stderr")
}
# conv INPUT_HEX -- ARGS...: runs icvconv on the given input bytes.
conv() {
    local in=()
    while [[ $# -gt 0 && "$1" != "--" ]]; do in+=("$1"); shift; done
    [[ $# -gt 0 ]] && shift
    bytes "${in[@]}" >"$work/input"
    stdin_file="$work/input" run "$@"
}

finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [[ $failures -eq 0 ]]
}
