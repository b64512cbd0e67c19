#!/usr/bin/env bash
# Tests the Python package big5hkscs2008 (python/): for each interpreter, makes
# a virtual environment under build/, installs ./python into it with pip
# (--no-build-isolation: no package index is needed), runs python/tests, then
# uninstalls it and checks that nothing is left behind, in the environment or
# outside it.
#
#   scripts/test-python.sh [python...]
# Default: Debian's /usr/bin/python3, and pyenv's python3 when there is one.
# The tests compare with the C modules of build/default (built when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

pythons=("$@")
if [ ${#pythons[@]} -eq 0 ]; then
  pythons=(/usr/bin/python3)
  if command -v pyenv >/dev/null 2>&1 && py=$(pyenv which python3 2>/dev/null); then
    pythons+=("$py")
  fi
fi

if [ ! -f "build/default/modules/UTF-32LE%BIG5-HKSCS2008.so" ] ||
   [ ! -f "build/default/modules/BIG5-HKSCS2008%UTF-32LE.so" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "${JOBS:-6}"
fi
export ICV_MODULE_DIR="$root/build/default/modules"

# Files that an install could touch outside the environment: the user's and
# the interpreter's own site-packages, the source folder itself.
outside_listing() {
  local py=$1
  for dir in $("$py" -c 'import site, sysconfig; print(site.getusersitepackages()); print(sysconfig.get_paths()["purelib"]); print(sysconfig.get_paths()["platlib"])'); do
    [ -d "$dir" ] && find "$dir" -maxdepth 2 2>/dev/null | sort
  done
  git -C "$root" status --porcelain --ignored -- python
}

for py in "${pythons[@]}"; do
  version=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  venv="$root/build/python-venv-$version"
  printf '\n=== %s (Python %s)\n' "$py" "$version"
  rm -rf "$venv"
  "$py" -m venv "$venv"
  if ! "$venv/bin/python" -c 'import setuptools' 2>/dev/null; then
    echo "skipped: the environment of $py has no setuptools, and no index to get it from"
    rm -rf "$venv"
    continue
  fi
  before_outside=$(outside_listing "$py")
  before_venv=$(cd "$venv" && find . | sort)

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
