#!/bin/bash
# install_test.sh BUILD_DIR TRANSLIT_PATH MODULE_PATH
# Installs the build into a scratch DESTDIR: the transliteration module lands
# at TRANSLIT_PATH and exports its function, and the module installed at
# MODULE_PATH loads it from there.
set -uo pipefail
build=$1 translit=$2 module=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/translit-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! DESTDIR="$work" cmake --install "$build" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi; }
check "transliteration module installed at $translit" '[[ -f "$work$translit" ]]'
check "it exports transliterate" \
    '[[ "$(nm -D --defined-only "$work$translit" | grep -c " T transliterate$")" == 1 ]]'
check "module installed at $module" '[[ -f "$work$module" ]]'
check "the installed module loads $translit" 'grep -qxF "$translit" <(strings "$work$module")'
exit $((failures > 0))
