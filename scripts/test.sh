#!/usr/bin/env bash
# Builds everything and runs every check, stage by stage:
#   format    every committed C/C++ file is clang-format clean (the committed .clang-format);
#   default   the default build and its whole test suite;
#   asan      the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer;
#   tsan      the threads test under ThreadSanitizer;
#   valgrind  the tests of the default build once under valgrind memcheck, the
#             script tests (icvconv's) with the programs they run under it;
#   fuzz      a one-minute fuzzing campaign from the committed seeds;
#   python    the Python package installed into a virtual environment, tested, uninstalled;
#   packages  the Debian packages built, installed, used and purged in a private
#             mount namespace (skipped, with the reason, where it cannot be made).
#
#   scripts/test.sh [stage...]       all stages when none is named
#
# Prints each stage, each suite's summary (with how many tests were skipped and
# why) and the failures in full; the whole output of every build and test goes
# to build/test.log. Exit status 1 when a
# stage fails (the later stages still run). ICV_JOBS=<n> sets the parallel jobs
# of builds and tests (default: the CPUs this process may run on).
#
# Exhaustive sweeps run in full in the default stage; under the sanitizers and
# valgrind they take every ICV_SWEEP_SAMPLE-th value and the values that tell
# (the asan and tsan test presets set it, the valgrind stage below).
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(format default asan tsan valgrind fuzz python packages)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for s in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $s "* ]] || { echo "unknown stage '$s' (${all_stages[*]})" >&2; exit 2; }
done

./scripts/setup-debian.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${ICV_JOBS:-$(nproc)}
export CTEST_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL
valgrind_sweep_sample=61

mkdir -p build
log=build/test.log
: >"$log"
echo "Full output: $log"

# Every committed C/C++ file through clang-format: the files that are not clean.
check_format() {
  local f checked=0 unclean=()
  while IFS= read -r -d '' f; do
    checked=$((checked + 1))
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unclean+=("$f")
  done < <(git ls-files -z -- '*.c' '*.h' '*.cc' '*.cpp' '*.hpp')
  echo "$(clang-format --version | sed 's/^.*clang-format version /clang-format /'):" \
    "$checked files, ${#unclean[@]} not clean"
  [ ${#unclean[@]} -eq 0 ] || {
    printf 'not clang-format clean (fix with clang-format -i): %s\n' "${unclean[@]}"
    return 1
  }
}

# What a failed stage shows: build and configure errors, then what the stage itself reports.
print_failure() {
  local stage=$1 part=$2
  sed -n '/^FAILED: /,/^ninja: build stopped/p' "$part"
  grep -A 20 '^CMake Error' "$part" || true
  case $stage in
    format) grep '^not clang-format clean' "$part" || true ;;
    default | asan | tsan)
      sed -n '/^The following tests FAILED:/,/^$/p' "$part"
      scripts/ctest-report.py failed "build/$stage/Testing/results.xml"
      ;;
    valgrind) sed '/^[0-9]* runs, [0-9]* failed/,$d' "$part" | grep -Ev '  ok  [0-9.]+s$|  skipped: ' ||
      true ;;
    fuzz) grep -Ev "^(#[0-9]+"$'\t'"|INFO: |\[[0-9]+/[0-9]+\] |stat::|Dictionary: )" "$part" ||
      true ;;
    python) tail -n 80 "$part" ;;
  esac
}

# The lines that sum a stage up.
print_summary() {
  local stage=$1 part=$2
  case $stage in
    format) grep '^clang-format ' "$part" || true ;;
    default | asan | tsan)
      grep -E '^[0-9]+% tests passed|^Total Test time' "$part" || true
      scripts/ctest-report.py skipped "build/$stage/Testing/results.xml"
      ;;
    valgrind) sed -n '/^[0-9]* runs, [0-9]* failed/,$p' "$part" ;;
    fuzz) grep -E '^Done [0-9]+ runs|^stat::number_of_executed_units|^stat::new_units_added' \
      "$part" || true ;;
    python) grep -E '^=== |^Ran [0-9]+ tests|^OK|^FAILED|left behind' "$part" || true ;;
    packages) grep -E '^[0-9]+ passed, [0-9]+ failed|^skipped:' "$part" || true ;;
  esac
}

run_stage() {
  local stage=$1
  case $stage in
    format) check_format ;;
    default | asan | tsan) rm -f "build/$stage/Testing/results.xml"
      cmake --workflow --preset "$stage" ;;
    valgrind)
      cmake --preset default && cmake --build --preset default
      # All tests, the sweeps too (sampled): -LE with a label no test has.
      ICV_SWEEP_SAMPLE=$valgrind_sweep_sample \
        python3 tests/reliability/run-valgrind.py build/default -LE '^$' ;;
    fuzz) scripts/fuzz-campaign.sh 60 ;;
    python) scripts/test-python.sh ;;
    packages) scripts/test-packages.sh ;;
  esac
}

declare -A titles=(
  [format]="clang-format over the committed C/C++ files"
  [default]="default build and tests"
  [asan]="AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
  [tsan]="ThreadSanitizer: handles on many threads"
  [valgrind]="valgrind memcheck over the default build's tests"
  [fuzz]="fuzzing, 60 seconds"
  [python]="the Python package: install, tests, uninstall"
  [packages]="the Debian packages: build, install, use, purge (namespace)"
)
failed=()
part=$(mktemp)
trap 'rm -f "$part"' EXIT
total_start=$SECONDS
for stage in "${stages[@]}"; do
  printf '\n=== %s: %s\n' "$stage" "${titles[$stage]}" | tee -a "$log"
  from=$(($(stat -c %s "$log") + 1))
  start=$SECONDS
  status=0
  run_stage "$stage" >>"$log" 2>&1 </dev/null || status=$?
  tail -c "+$from" "$log" >"$part"
  print_summary "$stage" "$part"
  if [ "$status" -eq 0 ]; then
    result="ok"
  elif [ "$stage" = packages ] && [ "$status" -eq 77 ]; then
    result="SKIPPED ($(sed -n 's/^skipped: //p' "$part" | tail -n 1))"
  else
    print_failure "$stage" "$part"
    result="FAILED (exit $status)"
    failed+=("$stage")
  fi
  printf '%s: %s, %ds\n' "$stage" "$result" $((SECONDS - start)) | tee -a "$log"
done

printf '\n%d stage(s), %ds; ' "${#stages[@]}" $((SECONDS - total_start))
if [ ${#failed[@]} -eq 0 ]; then
  echo "all passed"
else
  echo "FAILED: ${failed[*]} (full output in $log)"
  exit 1
fi
