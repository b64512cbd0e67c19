#!/usr/bin/env bash
# Builds everything and runs every check:
#  1. the default build and its whole test suite;
#  2. the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer;
#  3. the threads test under ThreadSanitizer;
#  4. the behaviour tests once under valgrind memcheck;
#  5. a one-minute fuzzing campaign from the committed seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "default build and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "ThreadSanitizer: handles on many threads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target module_threads_test
ctest --preset tsan -R '^module\.threads\.'

step "valgrind memcheck"
python3 tests/reliability/run-valgrind.py build/default

step "fuzzing, 60 seconds"
fuzz/run-campaign.sh 60
