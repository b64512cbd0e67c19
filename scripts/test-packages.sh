#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh), then installs, uses and
# purges them inside a private mount namespace whose /usr, /etc and /var are
# overlays: nothing outside the namespace changes. Every check runs without
# GCONV_PATH, as a program on an installed system would.
#
#   scripts/test-packages.sh          (as root)
#
# Exit status 77 with a line "skipped: <reason>" when the namespace or the
# overlays cannot be made (not root, no unshare, no overlayfs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

skip() { echo "skipped: $*"; exit 77; }

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || skip "not root: the namespace and its overlays need root"
  command -v unshare >/dev/null || skip "no unshare(1)"
  unshare -m true 2>/dev/null || skip "unshare -m is refused here"
  probe=$(mktemp -d)
  mkdir -p "$probe"/{lower,upper,work,merged}
  if ! unshare -m sh -c "mount -t overlay overlay \
       -o lowerdir=$probe/lower,upperdir=$probe/upper,workdir=$probe/work $probe/merged" 2>/dev/null; then
    rm -rf "$probe"
    skip "overlayfs cannot be mounted in a private namespace"
  fi
  rm -rf "$probe"
  ./scripts/package.sh
  exec unshare -m --propagation private "$0" --inside
fi

# --- inside the namespace ---------------------------------------------------
unset GCONV_PATH LOCPATH PYTHONPATH
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
tmp=$(mktemp -d)
trap 'cd /; umount -l /usr /etc /var "$tmp" 2>/dev/null; rmdir "$tmp"' EXIT
mount -t tmpfs -o mode=755 tmpfs "$tmp"
for dir in usr etc var; do
  mkdir -p "$tmp/overlay/$dir/upper" "$tmp/overlay/$dir/work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$tmp/overlay/$dir/upper,workdir=$tmp/overlay/$dir/work" "/$dir"
done

passed=0
failed=0
check() { # check <name> <expected> <actual>
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
    passed=$((passed + 1))
  else
    printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failed=$((failed + 1))
  fi
}
hex() { od -An -v -tx1 | tr -d ' \n'; }

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
gconv_cache=/usr/lib/$multiarch/gconv/gconv-modules.cache
cp "$gconv_cache" "$tmp/cache.before"
listing() { find /usr /etc -xdev \( -path /etc/ld.so.cache \) -prune -o -print 2>/dev/null | sort; }
listing >"$tmp/files.before"

work="$tmp/work"
mkdir -p "$work"
chmod 755 "$work"
cd "$work"

echo "--- install"
apt-get install -y -q --no-install-recommends "$root"/build/packages/*.deb >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; exit 1; }
packages=$(for d in "$root"/build/packages/*.deb; do dpkg-deb -f "$d" Package; done)
check "the cache has changed" 1 "$(cmp -s "$tmp/cache.before" "$gconv_cache"; echo $?)"

# U+4E00 一 is A4 40 in Big5; U+34E6 (added in 2008, glibc's BIG5-HKSCS has it as 87 BE too)
one_utf8=$'\xe4\xb8\x80'
echo "--- iconv(1)"
check "iconv UTF-8 -> BIG5-HKSCS2008" "a440" "$(printf '%s' "$one_utf8" | iconv -f UTF-8 -t BIG5-HKSCS2008 | hex)"
check "iconv BIG5-HKSCS:2008 -> UTF-8" "e4b880" "$(printf '\xa4\x40' | iconv -f BIG5-HKSCS:2008 -t UTF-8 | hex)"
check "iconv BIG5-HKSCS2008 -> UTF-16LE (chained by glibc)" "004e" \
  "$(printf '\xa4\x40' | iconv -f BIG5-HKSCS2008 -t UTF-16LE | hex)"
check "iconv BIG5-HKSCS2008 -> EUC-TW (chained by glibc)" "c4a1" \
  "$(printf '\xa4\x40' | iconv -f BIG5-HKSCS2008 -t EUC-TW | hex)"
check "iconv -l lists it" "BIG5-HKSCS2008//" "$(iconv -l | tr ', ' '\n\n' | grep -x 'BIG5-HKSCS2008//')"
check "glibc's BIG5-HKSCS stays glibc's" "/usr/lib/$multiarch/gconv/BIG5HKSCS.so" \
  "$(printf '\xa4\x40' | LD_DEBUG=files iconv -f BIG5-HKSCS -t UTF-8 2>&1 >/dev/null |
     sed -n 's/.*file=\(.*BIG5HKSCS\.so\).*/\1/p' | head -n 1)"

echo "--- a setuid program (GCONV_PATH ignored)"
cc -O1 -o "$work/iconv3" "$root/tests/packages/iconv3_to_big5.c"
chmod 4755 "$work/iconv3"
check "setuid iconv(3) as nobody" "a440" \
  "$(GCONV_PATH=/nonexistent setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/iconv3" "$one_utf8")"

echo "--- vim"
printf '\xa4\x40\x0a' >big5.txt
vim -u NONE -i NONE -es -c 'set encoding=utf-8' -c 'e ++enc=big5-hkscs2008 big5.txt' \
  -c 'w! ++enc=utf-8 from-vim.txt' -c 'q!' </dev/null || true
check "vim reads Big5-HKSCS:2008" "e4b8800a" "$(hex <from-vim.txt)"

echo "--- git working-tree-encoding"
git init -q repo
(
  cd repo
  git config user.email t@example.org && git config user.name t
  echo '*.txt text working-tree-encoding=BIG5-HKSCS2008' >.gitattributes
  printf '\xa4\x40\x0a' >a.txt
  git add .gitattributes a.txt && git commit -qm one
  rm a.txt && git checkout -q a.txt
)
check "git stores UTF-8" "e4b8800a" "$(git -C repo cat-file -p HEAD:a.txt | hex)"
check "git checks out Big5" "a4400a" "$(hex <repo/a.txt)"

echo "--- xmllint"
printf '<?xml version="1.0" encoding="BIG5-HKSCS2008"?>\n<a>\xa4\x40</a>\n' >big5.xml
check "xmllint reads it" "<a>$one_utf8</a>" "$(xmllint --encode UTF-8 big5.xml | tail -n 1)"

if command -v php >/dev/null; then
  echo "--- PHP"
  check "php iconv()" "a440" "$(php -r 'echo bin2hex(iconv("UTF-8", "BIG5-HKSCS2008", "一"));')"
else
  echo "skip: PHP (no php here)"
fi

echo "--- icvconv on PATH"
check "icvconv is installed" "/usr/bin/icvconv" "$(command -v icvconv)"
check "icvconv converts" "a440" "$(printf '%s' "$one_utf8" | icvconv -f UTF-8 -t BIG5-HKSCS2008 | hex)"
# 爲 has no code; the transliteration module (not glibc's tables) makes it 為, AC B0.
check "icvconv transliterates (installed module)" "acb0" \
  "$(printf '\xe7\x88\xb2' | icvconv -f UTF-8 -t BIG5-HKSCS2008 --unmappable=translit | hex)"
check "iconv //TRANSLIT through the adapter" "acb0" \
  "$(printf '\xe7\x88\xb2' | iconv -f UTF-8 -t BIG5-HKSCS2008//TRANSLIT | hex)"
check "man page" "0" "$(man -w icvconv >/dev/null 2>&1; echo $?)"

echo "--- pkg-config consumer"
cc -o consumer "$root/tests/packages/icvhost_consumer.c" $(pkg-config --cflags --libs icvhost)
check "built with pkg-config, runs" "a440" "$(./consumer "$one_utf8")"

echo "--- Debian's python3, no import"
py=/usr/bin/python3
check "str.encode" "a440" "$($py -c 'print("一".encode("big5hkscs2008").hex())')"
printf '\xa4\x40\x0a' >py.txt
check "open(encoding=)" "一" "$($py -c 'print(open("py.txt", encoding="big5hkscs2008").read().strip())')"
check "PYTHONIOENCODING" "a4400a" "$(PYTHONIOENCODING=big5hkscs2008 $py -c 'print("一")' | hex)"
check "worker processes (spawn)" "['一']" "$($py -c '
import multiprocessing as mp
if __name__ == "__main__":
    with mp.get_context("spawn").Pool(1) as pool:
        print(pool.map(bytes.decode, [b"\xa4\x40"], ["big5hkscs2008"]) if False else
              pool.starmap(bytes.decode, [(b"\xa4\x40", "big5hkscs2008")]))')"
if $py -c 'import pandas' 2>/dev/null; then
  printf 'a\n\xa4\x40\n' >py.csv
  check "pandas read_csv(encoding=)" "一" \
    "$($py -c 'import pandas; print(pandas.read_csv("py.csv", encoding="big5hkscs2008")["a"][0])')"
fi
check "__version__" "$(dpkg-query -W -f='${Version}' python3-big5hkscs2008)" \
  "$($py -c 'import big5hkscs2008; print(big5hkscs2008.__version__)')"
check "BIG5HKSCS2008_NO_STARTUP turns the hook off" "LookupError" \
  "$(BIG5HKSCS2008_NO_STARTUP=1 $py -c '
try:
    "x".encode("big5hkscs2008")
except LookupError:
    print("LookupError")')"

echo "--- Dask: a folder tree on a LocalCluster of worker processes"
mkdir -p tree/a/b tree/c
printf 'A\xe4\xb8\x80\n' >tree/a/one.txt
printf 'A\xffB' >tree/c/bad-utf8.txt
printf '\xe0\xb8\x81' >tree/a/b/thai.txt
for i in $(seq 1 20); do printf '%d\n' "$i" >"tree/a/b/$i.txt"; done
rc=0
$py "$root/scripts/dask-convert.py" tree tree.big5 --workers 3 >dask.out 2>dask.err || rc=$?
check "dask-convert: exit status" "1" "$rc"
check "dask-convert: summary" "21 of 23 files converted on 3 workers, 2 failed" "$(cat dask.out)"
check "dask-convert: each failed file with its reason" \
  "dask-convert: a/b/thai.txt: character 0 (U+0E01) cannot be encoded in big5hkscs2008: character maps to <undefined>
dask-convert: c/bad-utf8.txt: cannot decode byte offset 1 as utf-8: invalid start byte" \
  "$(grep '^dask-convert: ' dask.err | sort)"
check "dask-convert: converted" "41a4400a" "$(hex <tree.big5/a/one.txt)"
check "dask-convert: no output for a failed file" "" \
  "$(ls tree.big5/c tree.big5/a/b/thai.txt 2>/dev/null)"

echo "--- the locale"
mkdir -p "$work/locales"
localedef -i zh_HK -f BIG5-HKSCS2008 "$work/locales/zh_HK.BIG5-HKSCS2008" >"$tmp/localedef.log" 2>&1 ||
  { echo "localedef: exit $?"; tail -n 5 "$tmp/localedef.log"; }
check "locale charmap" "BIG5-HKSCS2008" \
  "$(LOCPATH=$work/locales LC_ALL=zh_HK.BIG5-HKSCS2008 locale charmap 2>/dev/null)"
check "wc -m counts characters through the adapter" "3" \
  "$(printf '\xa4\x40\x88\x62A' | LOCPATH=$work/locales LC_ALL=zh_HK.BIG5-HKSCS2008 wc -m)"

echo "--- the opt-in: glibc's name BIG5-HKSCS for these modules"
# U+255E ╞ has two codes: HKSCS-2008 gives A2 A5 (these modules), glibc's
# BIG5-HKSCS F9 E9. glibc's takes a lone 0x80 as U+0080; these modules reject it.
box_utf8=$'\xe2\x95\x9e'
big5hkscs_is() { # big5hkscs_is <whose> <U+255E's bytes> <A 80 B decoded with -c> <wc -m of A 80 B>
  check "iconv -t BIG5-HKSCS is $1" "$2" "$(printf '%s' "$box_utf8" | iconv -f UTF-8 -t BIG5-HKSCS | hex)"
  check "iconv -f BIG5-HKSCS is $1" "$3" "$(printf 'A\x80B' | iconv -c -f BIG5-HKSCS -t UTF-8 | hex)"
  check "setuid iconv(3) to BIG5-HKSCS is $1" "$2" \
    "$(setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/iconv3" "$box_utf8" BIG5-HKSCS)"
  check "a zh_HK.BIG5-HKSCS locale's multibyte functions are $1" "$4" \
    "$(printf 'A\x80B' | LOCPATH=$work/locales LC_ALL=zh_HK.BIG5-HKSCS wc -m)"
}
localedef -i zh_HK -f BIG5-HKSCS "$work/locales/zh_HK.BIG5-HKSCS" >>"$tmp/localedef.log" 2>&1 ||
  { echo "localedef BIG5-HKSCS: exit $?"; tail -n 5 "$tmp/localedef.log"; }
big5hkscs_is "glibc's" f9e9 41c28042 3
cp "$gconv_cache" "$tmp/cache.without-opt-in"
opt_in=("$root"/build/packages/opt-in/*.deb)
apt-get install -y -q --no-install-recommends "${opt_in[@]}" >>"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; exit 1; }
big5hkscs_is "the adapter's" a2a5 4142 2
check "BIG5-HKSCS -> EUC-TW (chained by glibc)" "a3c5" \
  "$(printf '\xa2\xa5' | iconv -f BIG5-HKSCS -t EUC-TW | hex)"
check "BIG5HKSCS, glibc's module name, stays glibc's" "f9e9" \
  "$(printf '%s' "$box_utf8" | iconv -f UTF-8 -t BIG5HKSCS | hex)"
check "Python's own big5hkscs codec stays Python's" "f9e9 a2a5" \
  "$($py -c 'print("\u255e".encode("big5-hkscs").hex(), "\u255e".encode("big5hkscs2008").hex())')"
dpkg -i "${opt_in[@]}" >>"$tmp/apt.log" 2>&1
check "still the adapter's after an upgrade of the opt-in" "a2a5" \
  "$(printf '%s' "$box_utf8" | iconv -f UTF-8 -t BIG5-HKSCS | hex)"
apt-get purge -y -q "$(dpkg-deb -f "${opt_in[0]}" Package)" >>"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; exit 1; }
check "purging the opt-in gives gconv-modules.cache back byte for byte" 0 \
  "$(cmp -s "$tmp/cache.without-opt-in" "$gconv_cache"; echo $?)"
big5hkscs_is "glibc's" f9e9 41c28042 3

echo "--- upgrade (the same packages again)"
dpkg -i "$root"/build/packages/icv-big5hkscs2008_*.deb >>"$tmp/apt.log" 2>&1
check "still registered after the upgrade" "a440" \
  "$(printf '%s' "$one_utf8" | iconv -f UTF-8 -t BIG5-HKSCS2008 | hex)"

echo "--- purge"
# shellcheck disable=SC2086
apt-get purge -y -q $packages >>"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; exit 1; }
check "gconv-modules.cache is byte for byte as before" 0 \
  "$(cmp -s "$tmp/cache.before" "$gconv_cache"; echo $?)"
cd /
listing >"$tmp/files.after"
check "no file left behind, none removed" "" "$(diff "$tmp/files.before" "$tmp/files.after")"
check "iconv no longer knows it" "1" \
  "$(printf A | iconv -f UTF-8 -t BIG5-HKSCS2008 >/dev/null 2>&1; echo $?)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
