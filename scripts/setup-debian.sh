#!/usr/bin/env bash
# Installs on Debian 12 what the project needs (the names are those of Debian 13
# too, and clang's runtime follows the clang installed):
#
#   scripts/setup-debian.sh demo    the compiler, CMake and Ninja, and xxd: enough
#                                   for scripts/demo.sh
#   scripts/setup-debian.sh         all of it: also what the tests, the sanitizer,
#                                   valgrind and fuzzing runs and the benchmarks need
#
# Only the packages named are installed, not what they recommend: each one a
# build, a test or a benchmark uses is named here. Safe to run again: packages
# already present are skipped.
set -euo pipefail

demo=(g++ cmake ninja-build xxd)
rest=(pkg-config python3 git
      # the Python package: its build (headers, setuptools) and its test environments
      python3-dev python3-setuptools python3-venv
      libgtest-dev libgmock-dev valgrind clang clang-format
      libbenchmark-dev libicu-dev
      # the installed man page, rendered by the install test
      man-db
      # glibc's locale sources, which the transliteration data is derived from
      locales
      # ICU's uconv and GNU time, for scripts/bench-tools.sh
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

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
updated=
install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ -n "$updated" ] || { "${as_root[@]}" apt-get update -qq; updated=1; }
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

# clang's runtime (libFuzzer, the sanitizers) is packaged per major version:
# the one of the clang that `clang` runs.
if [ "${1:-all}" = all ]; then
  clang_major=$(clang -dumpversion)
  install_missing "libclang-rt-${clang_major%%.*}-dev"
fi
