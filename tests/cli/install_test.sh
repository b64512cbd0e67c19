#!/bin/bash
# cmake --install into a scratch prefix: the files land, programs build
# against the installed library through pkg-config and through
# find_package, and the installed tool converts the committed sample with
# the installed module.
source "$(dirname "$0")/lib.sh"

prefix="$work/prefix"
if ! cmake --install "$BUILD_DIR" --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "cmake --install"
    cat "$work/install.log"
    finish
    exit
fi
pass "cmake --install"

pc=$(find "$prefix" -name icvhost.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in bin/icvconv share/man/man1/icvconv.1 include/icv/host.h include/icv/host.hpp \
    include/icv/behavior_flags.h "${libdir#"$prefix"/}/libicvhost.so" \
    "${libdir#"$prefix"/}/cmake/icvhost/icvhostConfig.cmake" \
    "${libdir#"$prefix"/}/icv/modules/UCS-2BE%BIG5-HKSCS2008.so"; do
    [[ -e "$prefix/$f" ]] && pass "installed: $f" || fail "installed: $f"
done
if command -v man >/dev/null; then
    man -l "$prefix/share/man/man1/icvconv.1" 2>&1 | grep -q 'convert text between encodings' &&
        pass "man page renders" || fail "man page renders"
fi

# A sanitized library needs its runtime linked into the programs that use it.
sanitize=()
[[ -n "${ICV_SANITIZE:-}" ]] && sanitize=("-fsanitize=$ICV_SANITIZE")

want="41 88 a3 a4 40
$libdir/icv/modules/UCS-2BE%BIG5-HKSCS2008.so"

# pkg-config (the C API).
export PKG_CONFIG_PATH="$libdir/pkgconfig"
expect_eq "pkg-config moduledir" "$libdir/icv/modules" \
    "$(realpath -m "$(pkg-config --variable=moduledir icvhost)")"
if cc -Wall -Werror "${sanitize[@]}" "$SOURCE_DIR/tests/cli/consumer/consumer.c" -o "$work/consumer_c" \
    $(pkg-config --cflags --libs icvhost) 2>"$work/cc.log"; then
    expect_eq "pkg-config consumer" "$want" "$(LD_LIBRARY_PATH="$libdir" "$work/consumer_c" 2>&1)"
else
    fail "pkg-config consumer builds"
    cat "$work/cc.log"
fi

# find_package (the C++ wrapper and the imported target).
if cmake -G Ninja -S "$SOURCE_DIR/tests/cli/consumer" -B "$work/consumer_build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="${sanitize[*]}" >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/consumer_build" >>"$work/cmake.log" 2>&1; then
    expect_eq "find_package consumer" "$want" "$("$work/consumer_build/consumer" 2>&1)"
else
    fail "find_package consumer builds"
    cat "$work/cmake.log"
fi

# The installed tool finds the installed library and module by itself.
"$prefix/bin/icvconv" -f UCS-2BE -t BIG5-HKSCS2008 "$SAMPLES_DIR/hello.ucs2be" >"$work/hello" 2>"$work/stderr"
expect_eq "installed tool: exit status" "0" "$?"
if cmp -s "$work/hello" "$SAMPLES_DIR/hello.big5hkscs"; then pass "installed tool: sample"; else
    fail "installed tool: sample"; cat "$work/stderr"; fi
expect_has "installed tool: lists the installed module" \
    "UCS-2BE -> BIG5-HKSCS2008	$libdir/icv/modules/UCS-2BE%BIG5-HKSCS2008.so" \
    "$("$prefix/bin/icvconv" --list-modules 2>&1)"

finish
