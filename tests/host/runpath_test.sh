#!/bin/bash
# Every program and shared object built in the tree ($1) has a run path whose
# entries are all absolute or relative to $ORIGIN: an empty entry, or a
# relative one, makes the loader search the current folder for libraries.
set -euo pipefail
build_dir=$1
checked=0
failed=0
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [[ -n $paths ]] || continue
    if [[ $paths == *: || $paths == :* || $paths == *::* ]]; then
        echo "$file: run path '$paths' has an empty entry"
        failed=1
        continue
    fi
    IFS=: read -r -a entries <<<"$paths"
    for entry in "${entries[@]}"; do
        if [[ $entry != /* && $entry != '$ORIGIN'* ]]; then
            echo "$file: run path '$paths' has the relative entry '$entry'"
            failed=1
        fi
    done
done < <(find "$build_dir" -path '*/CMakeFiles' -prune -o -type f \
    \( -name '*.so' -o -name '*.so.*' -o -perm -u+x \) -print0)
echo "checked $checked ELF files"
[[ $checked -gt 0 && $failed -eq 0 ]]
