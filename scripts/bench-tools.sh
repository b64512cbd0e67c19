#!/usr/bin/env bash
# Converts a large file end to end with the command-line tools, in every direction
# our modules cover: icvconv against glibc's iconv(1), ICU's uconv(1) and Java's
# charsets (bench/java/Big5Convert.java, compiled into the temporary folder when
# java and javac are on PATH), each reading the same file and writing to a file.
# Prints, per direction, the best wall-clock time of the repetitions, throughput,
# peak resident memory, the ratios, icvconv's goal against iconv, and whether the
# outputs agree with icvconv's; then Java's conversion of the text in memory, ns
# per character, to set beside icv_bench's in-process figures.
#
#   scripts/bench-tools.sh [build dir] [MB] [repetitions]
#     build dir:   a build with ICV_BUILD_BENCH=ON (default: build/release beside this folder)
#     MB:          size of each input file, 10^6 bytes (default 200)
#     repetitions: runs of each tool per direction, interleaved (default 5)
#
# The text is the benchmark's real text (the zh_TW/zh_HK message catalogues),
# written by icv_bench_text in each source form and repeated up to the size.
# Files go to a temporary folder under ${TMPDIR:-/tmp}, removed at the end.
# The machine may be shared: only the ratios within one run mean much. Every tool
# runs on one core: the script's own when it is pinned to one (taskset -c N),
# else ICV_BENCH_CORE, else the first core it may use.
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

allowed="$(taskset -pc $$ | sed 's/.*: //')"
if [[ "$allowed" =~ ^[0-9]+$ ]]; then core=$allowed; else core="${ICV_BENCH_CORE:-${allowed%%[,-]*}}"; fi

work="$(mktemp -d "${TMPDIR:-/tmp}/icv-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT

java_classes=""
if command -v java >/dev/null && command -v javac >/dev/null; then
  java_classes="$work/java"
  javac -d "$java_classes" "$here/../bench/java/Big5Convert.java"
fi

# Each direction: our source and target names, then glibc's, ICU's and Java's
# (ICU and Java read and write UCS-2BE as UTF-16BE), then icvconv's goal as its
# speed against iconv's ("-": none).
directions=(
  "UCS-2BE BIG5-HKSCS2008   UCS-2BE BIG5-HKSCS    UTF-16BE big5-hkscs   UTF-16BE Big5-HKSCS  1.6"
  "UTF-8 BIG5-HKSCS2008     UTF-8 BIG5-HKSCS      UTF-8 big5-hkscs      UTF-8 Big5-HKSCS     3"
  "UTF-16BE BIG5-HKSCS2008  UTF-16BE BIG5-HKSCS   UTF-16BE big5-hkscs   UTF-16BE Big5-HKSCS  3"
  "UTF-16LE BIG5-HKSCS2008  UTF-16LE BIG5-HKSCS   UTF-16LE big5-hkscs   UTF-16LE Big5-HKSCS  3"
  "UTF-32BE BIG5-HKSCS2008  UTF-32BE BIG5-HKSCS   UTF-32BE big5-hkscs   UTF-32BE Big5-HKSCS  3"
  "UTF-32LE BIG5-HKSCS2008  UTF-32LE BIG5-HKSCS   UTF-32LE big5-hkscs   UTF-32LE Big5-HKSCS  3"
  "BIG5-HKSCS2008 UCS-2BE   BIG5-HKSCS UCS-2BE    big5-hkscs UTF-16BE   Big5-HKSCS UTF-16BE  -"
  "BIG5-HKSCS2008 UTF-8     BIG5-HKSCS UTF-8      big5-hkscs UTF-8      Big5-HKSCS UTF-8     3"
  "BIG5-HKSCS2008 UTF-16BE  BIG5-HKSCS UTF-16BE   big5-hkscs UTF-16BE   Big5-HKSCS UTF-16BE  -"
  "BIG5-HKSCS2008 UTF-16LE  BIG5-HKSCS UTF-16LE   big5-hkscs UTF-16LE   Big5-HKSCS UTF-16LE  -"
  "BIG5-HKSCS2008 UTF-32BE  BIG5-HKSCS UTF-32BE   big5-hkscs UTF-32BE   Big5-HKSCS UTF-32BE  -"
  "BIG5-HKSCS2008 UTF-32LE  BIG5-HKSCS UTF-32LE   big5-hkscs UTF-32LE   Big5-HKSCS UTF-32LE  -"
)

# The input in one form: the text once ($work/text.FORM), and repeated until it
# holds at least $megabytes MB ($work/in.FORM).
make_input() {
  local form="$1" file="$work/in.$1"
  [ -f "$file" ] && return
  "$text_writer" "$form" real_text > "$work/text.$form" 2> "$work/text.$form.log" ||
    { cat "$work/text.$form.log" >&2; exit 1; }
  local size copies
  size=$(stat -c %s "$work/text.$form")
  copies=$(( (megabytes * 1000000 + size - 1) / size ))
  for (( i = 0; i < copies; i++ )); do cat "$work/text.$form"; done > "$file"
}

# calc EXPRESSION: its value, in floating point.
calc() { awk "BEGIN { print $1 }"; }

# run LABEL COMMAND...: one conversion of the input to $work/out.LABEL; appends
# "seconds peak_kB" to $work/times.LABEL. Standard error is kept for the report.
run() {
  local label="$1"; shift
  local start end
  start=$EPOCHREALTIME
  if ! taskset -c "$core" /usr/bin/time -f %M -o "$work/rss" "$@" > "$work/out.$label" 2> "$work/err.$label"; then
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
echo "Machine: $cpu (family $family, model $model), $(nproc --all) CPUs; $(date +%F)."
echo "Tools: $("$icvconv" --version | head -n 1); iconv $(iconv --version | head -n 1 | sed 's/.* //');" \
     "uconv $(uconv --version | head -n 1 | sed 's/.*uconv v\([^ ]*\).*/\1/')."
echo "Java: $(if [ -n "$java_classes" ]; then java -version 2>&1 | head -n 1; else echo "not on PATH"; fi)."
echo "Each input about $megabytes MB of the real text; best of $reps runs, wall clock, output to a"
echo "file; every tool on core $core."
echo

tools=(icvconv iconv uconv)
[ -n "$java_classes" ] && tools+=(java)
printf '%-26s %7s |' "" ""
for tool in "${tools[@]}"; do printf ' %-21s |' "$tool"; done
printf ' %-20s | %-14s | %s\n' "icvconv vs" "goal vs iconv" "outputs"
printf '%-26s %7s |' direction "in MB"
for tool in "${tools[@]}"; do printf ' %7s %6s %6s |' s MB/s peak; done
printf ' %6s %6s %6s | %-14s | %s\n' iconv uconv java "" "vs icvconv's"
missed=0
java_lines=()
for d in "${directions[@]}"; do
  read -r from to gfrom gto ufrom uto jfrom jto goal <<< "$d"
  make_input "$from"
  in="$work/in.$from"
  rm -f "$work"/times.*
  for (( r = 0; r < reps; r++ )); do
    run icvconv "$icvconv" --module-dir="$modules" -f "$from" -t "$to" "$in"
    run iconv iconv -f "$gfrom" -t "$gto" "$in"
    run uconv uconv -f "$ufrom" -t "$uto" "$in"
    [ -n "$java_classes" ] &&
      run java java -cp "$java_classes" Big5Convert file "$jfrom" "$jto" "$in" /dev/stdout
  done
  mb=$(calc "$(stat -c %s "$in") / 1000000")
  line=$(printf '%-26s %7.1f |' "$from -> $to" "$mb")
  read -r t_ours _ <<< "$(best icvconv)"
  for tool in "${tools[@]}"; do
    read -r t m <<< "$(best $tool)"
    line+=$(printf ' %7.3f %6.1f %5.0fM |' "$t" "$(calc "$mb / $t")" "$(calc "$m / 1024")")
  done
  ratios=()
  for tool in iconv uconv java; do
    if [ -f "$work/times.$tool" ]; then
      read -r t _ <<< "$(best $tool)"
      ratios+=("$(calc "$t / $t_ours")")
    else
      ratios+=(-)
    fi
  done
  line+=$(printf ' %6.2f %6.2f %6s |' "${ratios[0]}" "${ratios[1]}" \
    "$([ "${ratios[2]}" = - ] && echo - || printf '%.2f' "${ratios[2]}")")
  if [ "$goal" = - ]; then
    verdict="-"
  elif awk "BEGIN { exit !(${ratios[0]} >= $goal) }"; then
    verdict=">= $goal: met"
  else
    verdict=">= $goal: MISSED"
    missed=$((missed + 1))
  fi
  outputs="iconv $(agreement iconv), uconv $(agreement uconv)"
  [ -n "$java_classes" ] && outputs+=", java $(agreement java)"
  echo "$line $(printf '%-14s' "$verdict") | $outputs"
  rm -f "$work"/out.*
  if [ -n "$java_classes" ]; then
    java_lines+=("$(printf '%-26s %s' "$from -> $to" \
      "$(taskset -c "$core" java -cp "$java_classes" Big5Convert memory "$jfrom" "$jto" \
         "$work/text.$from" 5 0.2)")")
  fi
done
echo
echo "peak = largest resident set of any run (MB, 2^20 bytes); ratios = the other's time / icvconv's"
echo "(above 1: icvconv is faster); goal = icvconv's ratio to iconv that it aims at ($missed missed)."
echo "Where outputs differ, the text holds characters the tools map differently (icv_bench's checks"
echo "name them)."
if [ -n "$java_classes" ]; then
  echo
  echo "Java in memory: the text once (not repeated), converted again and again into a buffer"
  echo "made once; best of 5 runs of 0.2 s after a warm-up, ns per character (code point):"
  printf '%s\n' "${java_lines[@]}"
fi
