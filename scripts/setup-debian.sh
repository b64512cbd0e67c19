#!/usr/bin/env bash
# Installs on Debian 12 what the project needs:
#
#   scripts/setup-debian.sh demo    the compiler, CMake and Ninja, and xxd: enough
#                                   for scripts/demo.sh
#   scripts/setup-debian.sh         all of it: also what the tests, the sanitizer,
#                                   valgrind and fuzzing runs and the benchmarks need
#
# Safe to run again: packages already present are skipped.
set -euo pipefail

demo=(g++ cmake ninja-build xxd)
rest=(pkg-config python3
      # the Python package: its build (headers, setuptools) and its test environments
      python3-dev python3-setuptools python3-venv
      libgtest-dev libgmock-dev valgrind clang libclang-rt-14-dev clang-format
      libbenchmark-dev libicu-dev
      # ICU's uconv and GNU time, for bench/compare_tools.sh
      icu-devtools time
      # The real clients of the tests: vim and gettext's msgconv through the gconv adapter
      vim gettext
      # The Debian packages (scripts/package.sh) and the programs their test uses;
      # Dask for the folder-tree converter (tools/dask_convert.py)
      debhelper dh-python lintian git libxml2-utils php-cli python3-pandas
      parallel python3-dask python3-distributed
      # Traditional Chinese message catalogues: the benchmark's real-text corpus
      libc-l10n libglib2.0-data libgtk2.0-common iso-codes gnupg-l10n)

case ${1:-all} in
  demo) packages=("${demo[@]}") ;;
  all) packages=("${demo[@]}" "${rest[@]}") ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
