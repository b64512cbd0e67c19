#!/usr/bin/env bash
# A fuzzing campaign for the record: builds the fuzz preset and runs the
# libFuzzer target (which drives every module's pair) with <workers>
# processes for <seconds>, from the committed seeds, through
# scripts/fuzz-campaign.sh; then prints the total executions, the rate and each
# finding.
#
#   scripts/fuzz-all.sh <workers> <seconds> [libFuzzer options...]
#
# libFuzzer's whole output goes to build/fuzz/campaign/fuzz-all.log; the
# inputs it finds to build/fuzz/campaign/corpus, so that a later campaign
# goes on from there. With several workers the total is the one libFuzzer's
# fork mode reports last, which leaves out the jobs still running when time
# is up. Exit status 1 when there is a finding or libFuzzer failed.
set -euo pipefail
if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ && $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 <workers> <seconds> [libFuzzer options...]" >&2
  exit 2
fi
workers=$1 seconds=$2
shift 2
cd "$(dirname "$0")/.."

work=build/fuzz/campaign
fuzzer=build/fuzz/fuzz/icv_split_fuzzer # as scripts/fuzz-campaign.sh builds it
log=$work/fuzz-all.log
mkdir -p "$work/findings"
started=$(mktemp) # findings newer than this file are this campaign's
trap 'rm -f "$started"' EXIT

echo "campaign: $workers workers, $seconds s; log $log"
status=0
ICV_FUZZ_WORKERS=$workers scripts/fuzz-campaign.sh "$seconds" "$@" >"$log" 2>&1 || status=$?

# Fork mode: "#<execs>: cov: ... time: <s>s ..."; one process: "Done <execs> runs in <s> second(s)".
execs='' secs=''
if line=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1) && [ -n "$line" ]; then
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$line")
  secs=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$line")
elif line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1) && [ -n "$line" ]; then
  execs=$(awk '{print $2}' <<<"$line")
  secs=$(awk '{print $5}' <<<"$line")
fi
if [ -n "$execs" ] && [ "${secs:-0}" -gt 0 ]; then
  echo "executions: $execs in $secs s: $((execs / secs)) per second, $((execs / secs / workers)) per worker"
else
  echo "executions: not found in the log"
  status=1
fi

found=$(find "$work/findings" -type f -newer "$started" | sort)
if [ -z "$found" ]; then
  echo "findings: none"
else
  echo "findings:"
  for f in $found; do
    echo "  $f ($(stat -c %s "$f") bytes): $(od -An -tx1 -v "$f" | head -c 120 | tr -s ' \n' ' ')"
    # Run once more to show what it breaks (fork mode keeps the jobs' output to itself).
    "$fuzzer" "$f" 2>&1 | grep -E '(^[a-z_]+_fuzzer: |runtime error|ERROR:|SUMMARY:)' |
      head -n 3 | sed 's/^/    /' || true
  done
  status=1
fi
[ "$status" -eq 0 ] && echo "result: clean" || echo "result: FAILED (status $status; see $log)"
exit "$status"
