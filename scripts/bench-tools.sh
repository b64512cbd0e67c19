#!/usr/bin/env bash
# Converts a large file end to end with the command-line tools, in every direction
# our modules cover: icvconv against glibc's iconv(1) and ICU's uconv(1), each
# reading the same file and writing to a file. Prints, per direction, the best
# wall-clock time of the repetitions, throughput, peak resident memory, the
# ratios, and whether the outputs agree with icvconv's.
#
#   scripts/bench-tools.sh [build dir] [MB] [repetitions]
#     build dir:   a build with ICV_BUILD_BENCH=ON (default: build/release beside this folder)
#     MB:          size of each input file, 10^6 bytes (default 200)
#     repetitions: runs of each tool per direction, interleaved (default 5)
#
# The text is the benchmark's real text (the zh_TW/zh_HK message catalogues),
# written by icv_bench_text in each source form and repeated up to the size.
# Files go to a temporary folder under ${TMPDIR:-/tmp}, removed at the end.
# The machine may be shared: only the ratios within one run mean much.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
megabytes="${2:-200}"
reps="${3:-5}"
icvconv="$build/cli/icvconv"
text_writer="$build/bench/icv_bench_text"
modules="$build/modules"

for tool in iconv uconv /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "bench-tools.sh: $tool is missing (scripts/setup-debian.sh installs it)" >&2; exit 1; }
done
for f in "$icvconv" "$text_writer"; do
  [ -x "$f" ] || { echo "bench-tools.sh: build $f first (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/icv-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Each direction: our source and target names, then glibc's and ICU's.
directions=(
  "UCS-2BE BIG5-HKSCS2008   UCS-2BE BIG5-HKSCS    UTF-16BE big5-hkscs"
  "UTF-8 BIG5-HKSCS2008     UTF-8 BIG5-HKSCS      UTF-8 big5-hkscs"
  "UTF-16BE BIG5-HKSCS2008  UTF-16BE BIG5-HKSCS   UTF-16BE big5-hkscs"
  "UTF-16LE BIG5-HKSCS2008  UTF-16LE BIG5-HKSCS   UTF-16LE big5-hkscs"
  "UTF-32BE BIG5-HKSCS2008  UTF-32BE BIG5-HKSCS   UTF-32BE big5-hkscs"
  "UTF-32LE BIG5-HKSCS2008  UTF-32LE BIG5-HKSCS   UTF-32LE big5-hkscs"
  "BIG5-HKSCS2008 UCS-2BE   BIG5-HKSCS UCS-2BE    big5-hkscs UTF-16BE"
  "BIG5-HKSCS2008 UTF-8     BIG5-HKSCS UTF-8      big5-hkscs UTF-8"
  "BIG5-HKSCS2008 UTF-16BE  BIG5-HKSCS UTF-16BE   big5-hkscs UTF-16BE"
  "BIG5-HKSCS2008 UTF-16LE  BIG5-HKSCS UTF-16LE   big5-hkscs UTF-16LE"
  "BIG5-HKSCS2008 UTF-32BE  BIG5-HKSCS UTF-32BE   big5-hkscs UTF-32BE"
  "BIG5-HKSCS2008 UTF-32LE  BIG5-HKSCS UTF-32LE   big5-hkscs UTF-32LE"
)

# The input in one form: the text repeated until it holds at least $megabytes MB.
make_input() {
  local form="$1" file="$work/in.$1"
  [ -f "$file" ] && return
  "$text_writer" "$form" real_text > "$work/text.$form" 2> "$work/text.$form.log" ||
    { cat "$work/text.$form.log" >&2; exit 1; }
  local size copies
  size=$(stat -c %s "$work/text.$form")
  copies=$(( (megabytes * 1000000 + size - 1) / size ))
  for (( i = 0; i < copies; i++ )); do cat "$work/text.$form"; done > "$file"
  rm "$work/text.$form"
}

# calc EXPRESSION: its value, in floating point.
calc() { awk "BEGIN { print $1 }"; }

# run LABEL COMMAND...: one conversion of the input to $work/out.LABEL; appends
# "seconds peak_kB" to $work/times.LABEL. Standard error is kept for the report.
run() {
  local label="$1"; shift
  local start end
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f %M -o "$work/rss" "$@" > "$work/out.$label" 2> "$work/err.$label"; then
    echo "bench-tools.sh: $label failed: $*" >&2
    cat "$work/err.$label" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  echo "$(calc "$end - $start") $(tail -n 1 "$work/rss")" >> "$work/times.$label"
}

# best LABEL: "best_seconds max_peak_kB" over the runs.
best() {
  sort -n "$work/times.$1" | awk 'NR == 1 { t = $1 } { if ($2 > m) m = $2 } END { print t, m }'
}

# agreement LABEL: how LABEL's output compares with icvconv's.
agreement() {
  if cmp -s "$work/out.icvconv" "$work/out.$1"; then
    echo "same"
  else
    local at count=""
    at=$(cmp "$work/out.icvconv" "$work/out.$1" 2>&1 | head -n 1 | sed -n 's/.*byte \([0-9]*\).*/\1/p')
    # Of the same length: a few characters mapped differently, counted in bytes.
    [ "$(stat -c %s "$work/out.icvconv")" = "$(stat -c %s "$work/out.$1")" ] &&
      count=", $(cmp -l "$work/out.icvconv" "$work/out.$1" | wc -l) bytes"
    echo "differs${at:+ from byte $at}$count"
  fi
}

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
family="$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
model="$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "Machine: $cpu (family $family, model $model), $(nproc) CPUs; $(date +%F)."
echo "Tools: $("$icvconv" --version | head -n 1); iconv $(iconv --version | head -n 1 | sed 's/.* //');" \
     "uconv $(uconv --version | head -n 1 | sed 's/.*uconv v\([^ ]*\).*/\1/')."
echo "Each input about $megabytes MB of the real text; best of $reps runs, wall clock, output to a file."
echo

printf '%-26s %7s | %-21s | %-21s | %-21s | %13s | %s\n' "" "" icvconv iconv uconv \
  "icvconv vs" "outputs"
printf '%-26s %7s |' direction "in MB"
for tool in icvconv iconv uconv; do printf ' %7s %6s %6s |' s MB/s peak; done
printf ' %6s %6s | %s\n' iconv uconv "vs icvconv's"
for d in "${directions[@]}"; do
  read -r from to gfrom gto ufrom uto <<< "$d"
  make_input "$from"
  in="$work/in.$from"
  rm -f "$work"/times.*
  for (( r = 0; r < reps; r++ )); do
    run icvconv "$icvconv" --module-dir="$modules" -f "$from" -t "$to" "$in"
    run iconv iconv -f "$gfrom" -t "$gto" "$in"
    run uconv uconv -f "$ufrom" -t "$uto" "$in"
  done
  mb=$(calc "$(stat -c %s "$in") / 1000000")
  line=$(printf '%-26s %7.1f |' "$from -> $to" "$mb")
  read -r t_ours _ <<< "$(best icvconv)"
  for tool in icvconv iconv uconv; do
    read -r t m <<< "$(best $tool)"
    line+=$(printf ' %7.3f %6.1f %5.0fM |' "$t" "$(calc "$mb / $t")" "$(calc "$m / 1024")")
  done
  read -r t_iconv _ <<< "$(best iconv)"
  read -r t_uconv _ <<< "$(best uconv)"
  line+=$(printf ' %6.2f %6.2f |' "$(calc "$t_iconv / $t_ours")" "$(calc "$t_uconv / $t_ours")")
  echo "$line iconv $(agreement iconv), uconv $(agreement uconv)"
  rm -f "$work"/out.*
done
echo
echo "peak = largest resident set of any run (MB, 2^20 bytes); ratios = the other's time / icvconv's"
echo "(above 1: icvconv is faster). Where outputs differ, the text holds characters the tools map"
echo "differently (icv_bench's checks name them)."
