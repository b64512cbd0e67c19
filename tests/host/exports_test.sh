#!/bin/bash
# libicvhost's dynamic symbol table holds the icvh_* C API and nothing else.
set -euo pipefail
lib=$1
want="icvh_broken icvh_canonical_name icvh_check_name icvh_close icvh_conv_module icvh_ctl icvh_error icvh_iconv
icvh_iconvstr icvh_list icvh_module_close icvh_module_entries icvh_module_find
icvh_module_iconvstr icvh_module_load icvh_module_path icvh_module_symbol icvh_open icvh_open_in
icvh_open_module icvh_search_dirs icvh_translit_loaded"
got=$(nm -D --defined-only "$lib" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort)
want=$(tr ' ' '\n' <<<"$want" | grep . | sort)
if [[ "$got" != "$want" ]]; then
    diff <(echo "$want") <(echo "$got") || true
    echo "FAIL: exported symbols differ (< expected, > exported)"
    exit 1
fi
echo "exports: OK"
