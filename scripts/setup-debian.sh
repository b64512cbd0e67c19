#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need on Debian 12.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config python3 libgtest-dev libgmock-dev
          # the Python package: its build (headers, setuptools) and its test environments
          python3-dev python3-setuptools python3-venv
          libbenchmark-dev libicu-dev clang libclang-rt-14-dev valgrind xxd
          # Traditional Chinese message catalogues: the benchmark's real-text corpus
          libc-l10n libglib2.0-data libgtk2.0-common iso-codes gnupg-l10n)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
