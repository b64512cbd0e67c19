#!/bin/bash
# icvconv's exit statuses and messages for usage, module and input errors,
# the module search path, -l, --help.
source "$(dirname "$0")/lib.sh"

bytes 00 41 >"$work/a"

# Usage errors: exit 2, a message, a hint.
while IFS='|' read -r opts message; do
    [[ -z "$opts" ]] && continue
    read -ra args <<<"$opts"
    run "${args[@]}" "$work/a"
    expect_eq "$opts: exit status" "2" "$rc"
    expect_has "$opts: message" "icvconv: $message" "$err"
    expect_has "$opts: hint" "Try 'icvconv --help'" "$err"
    expect_eq "$opts: no output" "" "$out"
done <<'CASES'
--bogus|unknown option '--bogus'
-x|unknown option '-x'
--illegal=maybe|invalid value 'maybe' for --illegal (choose stop, drop, subst, hex)
--unmappable=keep|invalid value 'keep' for --unmappable (choose subst, drop, hex, translit, stop)
-t BIG5-HKSCS2008//NOPE|unknown suffix '//NOPE' in 'BIG5-HKSCS2008//NOPE' (choose //IGNORE, //TRANSLIT)
--restore-hex=some|invalid value 'some' for --restore-hex (choose illegal, nonid, all)
CASES
"$ICVCONV" -f >/dev/null 2>"$work/stderr"
expect_eq "missing argument: exit status" "2" "$?"
expect_has "missing argument: message" "option '-f' requires an argument" "$(cat "$work/stderr")"

# Names that could reach outside the module folders never get there.
mkdir -p "$work/mods/sub"
cp "$FAKE_MODULE_DIR/TEST-IN%TEST-OUT.so" "$work/mods/TEST-IN%TEST-OUT.so"
for name in ../TEST-IN sub/../TEST-IN "" . ..; do
    run --module-dir "$work/mods/sub" -f "$name" -t TEST-OUT "$work/a"
    expect_eq "name '$name': exit status" "2" "$rc"
    expect_eq "name '$name': message" \
        "icvconv: invalid encoding name '$name': only letters, digits and -_.: are allowed" "$err"
done

# Module errors: exit 2 with the module or symbol named.
run -t NOPE "$work/a"
expect_eq "no module: exit status" "2" "$rc"
expect_has "no module: message" "icvconv: no conversion from UCS-2BE to NOPE (UCS-2BE%NOPE.so not found in" "$err"
run --module-dir "$FAKE_MODULE_DIR" -f NO-ICONV -t TEST-OUT "$work/a"
expect_eq "module without _icv_iconv: exit status" "2" "$rc"
expect_eq "module without _icv_iconv: message" \
    "icvconv: module '$FAKE_MODULE_DIR/NO-ICONV%TEST-OUT.so': missing symbol '_icv_iconv'" "$err"
run --module-dir "$FAKE_MODULE_DIR" -f VERSION-2 -t TEST-OUT "$work/a"
expect_eq "module of version 2: exit status" "2" "$rc"
expect_has "module of version 2: message" "VERSION-2%TEST-OUT.so': interface version 2" "$err"

# A module that breaks the conversion contract is named with how it broke
# it, also when that is a count no input could give or an open that fails
# without saying why; nothing it claimed to write is written.
breaker="$FAKE_MODULE_DIR/BREAKS-CONTRACT%TEST-OUT.so"
while IFS='|' read -r input how; do
    printf '%s' "$input" >"$work/breaking"
    run -v --module-dir "$FAKE_MODULE_DIR" -f BREAKS-CONTRACT -t TEST-OUT "$work/breaking"
    expect_eq "contract broken ($input): exit status, nothing written" "2 " "$rc $out"
    expect_has "contract broken ($input): the host's message" \
        "icvconv: $work/breaking: module '$breaker' broke the conversion contract: $how" "$err"
done <<'CASES'
Eab|it failed without setting errno
Cab|it counted more characters not converted identically than it took bytes of input
CASES
run --module-dir "$FAKE_MODULE_DIR" -f OPEN-FAILS -t TEST-OUT "$work/a"
expect_eq "_icv_open failing without errno: exit status" "2" "$rc"
expect_eq "_icv_open failing without errno: message" \
    "icvconv: module '$FAKE_MODULE_DIR/OPEN-FAILS%TEST-OUT.so' broke the conversion contract: _icv_open failed without setting errno" \
    "$err"

# Search order: --module-dir, then ICV_MODULE_PATH, then the build's modules.
mkdir -p "$work/m1" "$work/m2"
cp "$FAKE_MODULE_DIR/TEST-IN%TEST-OUT.so" "$work/m1/"
cp "$FAKE_MODULE_DIR/TEST-IN%TEST-OUT.so" "$work/m2/"
ICV_MODULE_PATH="$work/m2" run --list-modules
expect_has "-l: the built module by default" \
    "UCS-2BE -> BIG5-HKSCS2008	$BUILD_DIR/modules/UCS-2BE%BIG5-HKSCS2008.so" "$(cat "$work/stdout")"
expect_has "-l: ICV_MODULE_PATH" "TEST-IN -> TEST-OUT	$work/m2/TEST-IN%TEST-OUT.so" "$(cat "$work/stdout")"
expect_eq "-l: exit status" "0" "$rc"
ICV_MODULE_PATH="$work/m2" run -l -v --module-dir "$work/m1"
expect_has "-l: --module-dir first" "TEST-IN -> TEST-OUT	$work/m1/TEST-IN%TEST-OUT.so" "$(cat "$work/stdout")"
expect_eq "-l: a conversion once" "1" "$(grep -c 'TEST-IN -> TEST-OUT' "$work/stdout")"
printf 'xy' >"$work/plain"
ICV_MODULE_PATH="$work/m2" run -f TEST-IN -t TEST-OUT "$work/plain"
expect_eq "ICV_MODULE_PATH is searched" "78 79" "$out"
ICV_MODULE_PATH="$work/none::$work/m2" run -f TEST-IN -t TEST-OUT "$work/plain"
expect_eq "ICV_MODULE_PATH: each folder in order" "78 79" "$out"
run --module-dir "$work/empty" -f TEST-IN -t TEST-OUT "$work/plain"
expect_eq "not found without the folder: exit status" "2" "$rc"
ICV_MODULE_PATH="$BUILD_DIR/modules:$work/m2:$work/m2" run -t NOPE "$work/a"
expect_has "not found: each folder named once" \
    "(UCS-2BE%NOPE.so not found in $BUILD_DIR/modules:$work/m2)" "$err"

# Input errors, with the file named: a missing file is reported and the
# others are still converted, exit 1 at the end (as iconv); a read error stops.
run "$work/missing"
expect_eq "missing file: exit status" "1" "$rc"
expect_eq "missing file: message" "icvconv: $work/missing: No such file or directory" "$err"
run "$work"
expect_eq "folder as input: exit status" "2" "$rc"
expect_eq "folder as input: message" "icvconv: $work: read error: Is a directory" "$err"
bytes 00 42 >"$work/b"
run "$work/a" "$work/missing" "$work/b" "$work/missing2"
expect_eq "missing files: the others converted" "41 42" "$out"
expect_eq "missing files: exit status" "1" "$rc"
expect_eq "missing files: each reported" "icvconv: $work/missing: No such file or directory
icvconv: $work/missing2: No such file or directory" "$err"

# GNU argument order: options after and between file names; '--' ends them.
run "$work/a" -t BIG5HKSCS2008 "$work/b" -s
expect_eq "options after file names" "41 42" "$out"
expect_eq "options after file names: exit status" "0" "$rc"
cp "$work/a" "$work/-s"
(cd "$work" && "$ICVCONV" -- -s >"$work/stdout" 2>"$work/stderr")
expect_eq "-- ends the options" "41" "$(hex <"$work/stdout")"

# --help and --version.
run --help
expect_eq "--help: exit status" "0" "$rc"
expect_has "--help: usage" "Usage: icvconv [-f FROM] [-t TO] [options] [FILE...]" "$(cat "$work/stdout")"
for opt in --module-dir --list-modules --illegal=stop --unmappable=stop --restore-hex= --progress -o --overwrite -l -c -s -v; do
    expect_has "--help mentions $opt" "$opt" "$(cat "$work/stdout")"
done
run --version
expect_has "--version" "icvconv " "$(cat "$work/stdout")"
expect_has "--version names the mapping's source" \
    "Big5-HKSCS:2008 mapping from Debian package locales 2.36-9+deb12u14, charmap BIG5-HKSCS" \
    "$(cat "$work/stdout")"
expect_has "the man page describes the stop message" "cannot convert U+" "$(cat "$SOURCE_DIR/cli/icvconv.1")"

finish
