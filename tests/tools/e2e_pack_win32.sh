#!/usr/bin/env bash
# End to end: the win32 duoleaf-pack.exe under wine. One build, list,
# verify and extract round trip of the sample book onto duoleaf.exe (or a
# stand-in reader when it is not built); an output name too long for the
# system; and a build stopped by Ctrl+C (wine turns SIGINT into the
# console's Ctrl+C event), which must end with the Ctrl+C status, leave no
# temporary file and keep the older book. A build killed outright leaves
# its temporary file; the next build replaces it instead of packing it.
#
#   tests/tools/e2e_pack_win32.sh           (after the win32 build)
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
win32=${EBOOK_WIN32:-$root/build/win32}
exe="$win32/tools/duoleaf-pack/duoleaf-pack.exe"
work="$root/build/e2e-pack-win32"
[ -f "$exe" ] || { echo "FAIL: duoleaf-pack.exe is not built in $win32"; exit 1; }
reader=$(find "$win32" -name duoleaf.exe -type f 2>/dev/null | head -n1)

rm -rf "$work"
mkdir -p "$work/big"
cd "$work"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
cp "$exe" pack.exe
set -m

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
# pack ARGS...: runs the tool under wine, output without CRs, status in $rc.
pack() {
  rc=0
  out=$(wine pack.exe "$@" 2>&1) || rc=$?
  out=$(tr -d '\r' <<<"$out")
}

cp -r "$root/samples/duoleaf" sample
# A stand-in carries the mark by which the tool knows a duoleaf reader
# (DuoleafReaderMark, duoleaf/archive/backup.h).
if [ -n "$reader" ]; then cp "$reader" reader.exe; else
  { printf MZ; head -c 30000 /dev/urandom; printf '%s' "duoleaf reader: its book is the archive appended to this program"; } >reader.exe
fi
pack build sample -o Sample.exe --reader reader.exe
[ "$rc" = 0 ] || fail "build: exit $rc: $out"
cmp -s <(head -c "$(stat -c %s reader.exe)" Sample.exe) reader.exe || fail "the book does not start with the reader"
pack verify Sample.exe
[ "$rc" = 0 ] && grep -q "all restored" <<<"$out" || fail "verify: exit $rc: $out"
pack list Sample.exe
[ "$rc" = 0 ] && grep -q '\\Sample.rea$' <<<"$out" || fail "list: exit $rc: $out"
for f in sample/*; do
  name=$(basename "$f")
  pack extract Sample.exe "$name" -o "out-$name"
  [ "$rc" = 0 ] && cmp -s "out-$name" "$f" || fail "extract $name: exit $rc: $out"
done
[ "$fails" -gt 0 ] || echo "ok: build, list, verify and extract under wine"

long=$(printf 'L%.0s' $(seq 247)).exe
pack build sample -o "$long" --archive-only
[ "$rc" = 2 ] && grep -q "the name is too long" <<<"$out" || fail "a name of 251 characters: exit $rc: $out"
ls | grep -q '^LLLL' && fail "a name of 251 characters left a file behind"

# A build stopped half-way (pid in $pid once 8 MB are written).
for i in $(seq 24); do head -c 2000000 /dev/urandom >"big/page$i.htm"; done
pack build big -o big/Big.exe --archive-only
[ "$rc" = 0 ] || fail "the large build failed: $out"
cp big/Big.exe older.exe
start_build() {
  wine pack.exe build big -o big/Big.exe --archive-only >/dev/null 2>build.err &
  pid=$!
  local i
  for ((i = 0; i < 6000; i++)); do
    [ "$(stat -c %s big/Big.exe.partial 2>/dev/null || echo 0)" -ge 8000000 ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  fail "the build did not get half-way: $(cat build.err)"
  return 1
}
if start_build; then
  kill -s INT "$pid"
  rc=0
  wait "$pid" || rc=$?
  # The low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
  [ "$rc" = 58 ] || fail "Ctrl+C: exit status $rc, not 58: $(tr -d '\r' <build.err)"
  [ ! -e big/Big.exe.partial ] || fail "Ctrl+C: big/Big.exe.partial left behind"
  cmp -s big/Big.exe older.exe || fail "Ctrl+C: the older book was changed"
  [ "$fails" -gt 0 ] || echo "ok: Ctrl+C removes the temporary file and keeps the older book"
fi
if start_build; then
  kill -s KILL "$pid"
  wait "$pid" || true
  [ -e big/Big.exe.partial ] || fail "killed: no temporary file to test the rebuild with"
fi
pack build big -o big/Big.exe --archive-only
[ "$rc" = 0 ] && grep -q "25 files, 24 pages" <<<"$out" || fail "the rebuild: exit $rc: $out"
[ ! -e big/Big.exe.partial ] || fail "the rebuild left big/Big.exe.partial"
pack list big/Big.exe
if grep -qi 'partial\|\.exe$' <<<"$out"; then fail "the rebuild packed a leftover: $out"; fi
wineserver -k 2>/dev/null || true

echo "$fails failures"
[ "$fails" -eq 0 ] || exit 1
rm -rf "$work/big" "$work/older.exe" "$WINEPREFIX"
