#!/usr/bin/env bash
# Profiles our module with callgrind (instruction counts, cache and branch
# simulation) while it converts one input once, and prints per character:
# instructions, branch mispredictions, D1 and LL misses, and the top functions.
# Only the conversion calls between open and close are collected.
#
#   scripts/bench-profile.sh [build dir] [input kind] [chars]
#     build dir:  a build with ICV_BUILD_BENCH=ON (default: build-bench beside this script's folder)
#     input kind: real_text (default), zipf_cjk, ascii, random_mapped
#     chars:      length of a synthetic input (default 524288); the real text is used whole
#
# Profiles the module and, when the build has it, the reference module without the
# fast path. Outputs go to <build dir>/profile/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build-bench}" && pwd)"
kind="${2:-real_text}"
chars="${3:-0}"
driver="$build/bench/icv_profile_driver"
out_dir="$build/profile"
mkdir -p "$out_dir"

command -v valgrind >/dev/null || { echo "bench-profile.sh: valgrind is not installed" >&2; exit 1; }
[ -x "$driver" ] || { echo "bench-profile.sh: build icv_profile_driver first: cmake --build $build --target icv_profile_driver" >&2; exit 1; }

# label and module file of each variant that exists
variants=("fast:$build/modules/UCS-2BE%BIG5-HKSCS2008.so")
[ -f "$build/modules-reference/UCS-2BE%BIG5-HKSCS2008.so" ] &&
  variants+=("reference:$build/modules-reference/UCS-2BE%BIG5-HKSCS2008.so")

for variant in "${variants[@]}"; do
  label="${variant%%:*}"
  module="${variant#*:}"
  base="$out_dir/$kind.$label"
  echo "== $label module on $kind: $module"
  ICV_BENCH_MODULE="$module" valgrind --tool=callgrind --cache-sim=yes --branch-sim=yes \
    --collect-atstart=no --toggle-collect=profiled_conversion \
    --callgrind-out-file="$base.callgrind" \
    "$driver" "$kind" "$chars" > "$base.driver.txt" 2> "$base.valgrind.txt" ||
    { cat "$base.valgrind.txt" >&2; exit 1; }
  cat "$base.driver.txt"
  n=$(sed -n 's/.* chars=\([0-9]*\) .*/\1/p' "$base.driver.txt")

  # Totals of the collected part, one column per event, divided by the characters.
  awk -v n="$n" '
    /^events:/  { for (i = 2; i <= NF; i++) name[i - 1] = $i; ne = NF - 1 }
    /^summary:/ { for (i = 2; i <= NF; i++) v[name[i - 1]] = $i }
    END {
      printf "per char: %.1f instructions, %.3f branch mispredicts (%.3f cond + %.3f indirect),\n",
             v["Ir"] / n, (v["Bcm"] + v["Bim"]) / n, v["Bcm"] / n, v["Bim"] / n
      printf "          %.2f data reads, %.4f D1 misses (%.4f rd + %.4f wr), %.5f LL misses, %.4f I1 misses\n",
             v["Dr"] / n, (v["D1mr"] + v["D1mw"]) / n, v["D1mr"] / n, v["D1mw"] / n,
             (v["DLmr"] + v["DLmw"]) / n, v["I1mr"] / n
      printf "          %.2f conditional branches (%.1f %% mispredicted)\n",
             v["Bc"] / n, v["Bc"] ? 100 * v["Bcm"] / v["Bc"] : 0
    }' "$base.callgrind" | tee "$base.summary.txt"

  # Self cost per function, most instructions first (the 12 costliest shown).
  callgrind_annotate --inclusive=no --show=Ir,Bc,Bcm,D1mr,D1mw,DLmr --sort=Ir \
    "$base.callgrind" > "$base.annotate.txt"
  echo "self cost:  Ir  Bc  Bcm  D1mr  D1mw  DLmr  function"
  awk '/file:function/ { on = 1; getline; next } on && NF { print; if (++k == 12) exit }' \
    "$base.annotate.txt" | sed -e 's/ \[[^]]*\]$//' -e 's/???://' -e 's/([^()]*)$//' \
    -e 's/(anonymous namespace):://'
  echo
done
echo "Full annotations: $out_dir/$kind.*.annotate.txt"
