#!/usr/bin/env bash
# Builds the Debian packages of the project (debian/) into build/packages/*.deb
# (the opt-in icv-big5hkscs2008-glibc-name into build/packages/opt-in/)
# and checks them with lintian: an error or a warning fails; each warning the
# packages must keep is overridden in debian/*.lintian-overrides, with the reason.
#
#   scripts/package.sh             packages, without the test suite (nocheck)
#   ICV_PACKAGE_CHECK=1 scripts/package.sh   with the test suite, as a Debian build does
#
# The build runs in a copy of the tree's files under build/packages/src, so that
# dpkg-buildpackage writes nothing into the tree or beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build/packages"

# One version for everything: the project's (CMakeLists.txt) is Debian's too.
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -S Version)
if [ "${deb_version%%-*}" != "$version" ]; then
  echo "package.sh: debian/changelog is at $deb_version, CMakeLists.txt at $version" >&2
  exit 1
fi

rm -rf "$out"
src="$out/src/icv-big5hkscs2008-$version"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  (cd "$root" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _) |
  tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -

jobs=${ICV_JOBS:-6}
options="parallel=$jobs"
[ "${ICV_PACKAGE_CHECK:-0}" = 1 ] || options="nocheck $options"
(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -b -us -uc)
lintian --fail-on error,warning --info "$out"/src/*.changes
# The debug symbols and the opt-in that gives glibc's name BIG5-HKSCS to the
# modules apart, so that `apt install ./build/packages/*.deb` takes the packages
# a system needs and leaves glibc's BIG5-HKSCS glibc's.
mkdir -p "$out/debug" "$out/opt-in"
mv "$out"/src/*-dbgsym_*.deb "$out/debug/"
mv "$out"/src/icv-big5hkscs2008-glibc-name_*.deb "$out/opt-in/"
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out"/
rm -rf "$out/src"
ls "$out"/*.deb "$out"/opt-in/*.deb
