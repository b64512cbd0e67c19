#!/usr/bin/env bash
# Tests the Python package big5hkscs2008 (python/): for each interpreter, makes
# a virtual environment under build/, installs ./python into it with pip
# (--no-build-isolation: no package index is needed), runs python/tests, then
# uninstalls it and checks that nothing is left behind, in the environment or
# outside it.
#
#   scripts/test-python.sh [python...]
# Default: Debian's /usr/bin/python3 (built through setuptools) and the newest
# CPython 3.9+ of pyenv (3.12 and later have no setuptools: built directly).
# ICV_PYTHONS=all: every CPython 3.9+ under pyenv's versions and in /usr/bin.
# The tests compare with the C modules of build/default, built first.
# ICV_JOBS=<n> sets the build's parallel jobs (default: the CPUs this process may run on).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The CPython 3.9+ interpreters among the arguments, oldest first, each once
# (the first name given for it).
cpythons() {
  for py in "$@"; do
    [[ -x $py && $(basename "$py") =~ ^python3(\.[0-9]+)?$ ]] || continue
    "$py" -c 'import os, sys
if sys.implementation.name == "cpython" and sys.version_info >= (3, 9):
    print(sys.version_info[0], sys.version_info[1], os.path.realpath(sys.executable), sys.argv[1])' \
      "$py" 2>/dev/null || true
  done | awk '!seen[$3]++' | sort -s -n -k1,1 -k2,2 | cut -d' ' -f4
}

pythons=("$@")
if [ ${#pythons[@]} -eq 0 ]; then
  pyenv_pythons=("${PYENV_ROOT:-$HOME/.pyenv}"/versions/*/bin/python3)
  if [ "${ICV_PYTHONS:-}" = all ]; then
    mapfile -t pythons < <(cpythons /usr/bin/python3 /usr/bin/python3.* "${pyenv_pythons[@]}")
  else
    mapfile -t newest < <(cpythons "${pyenv_pythons[@]}" | tail -n 1)
    pythons=(/usr/bin/python3 "${newest[@]}")
  fi
fi

# The build is brought up to date first (nothing to do when it is).
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default -j "${ICV_JOBS:-$(nproc)}"
export ICV_MODULE_DIR="$root/build/default/modules"

# Files that an install could touch outside the environment: the user's and
# the interpreter's own site-packages, the source folder itself. Sorted as a
# whole, for comm.
outside_listing() {
  local py=$1
  {
    for dir in $("$py" -c 'import site, sysconfig; print(site.getusersitepackages()); print(sysconfig.get_paths()["purelib"]); print(sysconfig.get_paths()["platlib"])'); do
      [ -d "$dir" ] && find "$dir" -maxdepth 2 2>/dev/null
    done
    git -C "$root" status --porcelain --ignored -- python
  } | sort
}

for py in "${pythons[@]}"; do
  version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  venv="$root/build/python-venv-$version"
  printf '\n=== %s (Python %s)\n' "$py" "$version"
  rm -rf "$venv"
  "$py" -m venv "$venv"
  if "$venv/bin/python" -c 'import setuptools' 2>/dev/null; then
    echo "built with the environment's setuptools"
  else
    echo "built without setuptools (the environment has none)"
  fi
  before_outside=$(outside_listing "$py")
  before_venv=$(cd "$venv" && find . | sort)

  # The build backend runs from python/: no bytecode cache of it left there.
  PYTHONDONTWRITEBYTECODE=1 \
    "$venv/bin/python" -m pip install -q --no-build-isolation --no-cache-dir "$root/python"
  # From a folder outside the tree, so that the installed package is the one tested.
  (cd "$venv" && "$venv/bin/python" -B -m unittest discover -s "$root/python/tests" -t "$root/python/tests")
  "$venv/bin/python" -m pip uninstall -q -y big5hkscs2008

  after_venv=$(cd "$venv" && find . -not -path './lib/python*/site-packages/__pycache__*' | sort)
  left_in_venv=$(comm -13 <(echo "$before_venv") <(echo "$after_venv"))
  left_outside=$(comm -13 <(echo "$before_outside") <(outside_listing "$py"))
  if [ -n "$left_in_venv" ] || [ -n "$left_outside" ]; then
    echo "left behind after uninstalling:" >&2
    printf '%s\n' "$left_in_venv" "$left_outside" >&2
    exit 1
  fi
  echo "installed, tested and uninstalled: nothing left behind"
  rm -rf "$venv"
done
