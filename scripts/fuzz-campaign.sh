#!/usr/bin/env bash
# Builds the fuzz target with the fuzz preset and fuzzes it for the given
# number of seconds, starting from the committed seeds in fuzz/corpus.
#
#   scripts/fuzz-campaign.sh <seconds> [libFuzzer options...]
#
# Inputs the campaign finds go to build/fuzz/campaign/corpus (the committed
# seeds are not touched); an input that breaks a rule is written to
# build/fuzz/campaign/findings/ and the script fails. ICV_FUZZ_WORKERS=<n>
# runs n fuzzing processes side by side (libFuzzer's fork mode).
set -euo pipefail
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <seconds> [libFuzzer options...]" >&2
  exit 2
fi
seconds=$1
shift
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target icv_split_fuzzer

work=build/fuzz/campaign
mkdir -p "$work/corpus" "$work/findings"
workers=${ICV_FUZZ_WORKERS:-1}
fork=()
if [ "$workers" -gt 1 ]; then
  fork=(-fork="$workers")
fi
exec build/fuzz/fuzz/icv_split_fuzzer "${fork[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/ucs2.dict -artifact_prefix="$work/findings/" -print_final_stats=1 \
  "$@" "$work/corpus" fuzz/corpus
