#!/bin/bash
# derive_test.sh SOURCE_DIR
# Runs tools/derive_translit.py into a scratch file and compares it with the
# committed data file. Exit 77 (skipped) when python3 or the locale sources
# are missing, or the locales package is not the version the file names.
set -uo pipefail
src=$1
data="$src/data/BIG5-HKSCS2008-translit.txt"
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 77; }
version=$(dpkg-query -W -f='${Version}' locales 2>/dev/null)
if [[ -z "$version" || ! -r /usr/share/i18n/locales/translit_combining ]]; then
    echo "skipped: the locales package is not installed"
    exit 77
fi
if ! grep -qF "Debian package locales $version," "$data"; then
    echo "skipped: locales $version installed; the data file names another version"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/translit-derive.XXXXXX")
trap 'rm -rf "$work"' EXIT
PYTHONDONTWRITEBYTECODE=1 python3 "$src/tools/derive_translit.py" --output "$work/derived.txt" || exit 1
diff -u "$data" "$work/derived.txt" && echo "ok: the data file is what the derivation gives"
