#!/usr/bin/env bash
# End to end: duoleaf-pack builds of a large folder stopped half-way by
# SIGINT, SIGTERM, SIGHUP and SIGQUIT must end with that signal's status,
# leave no temporary file and keep the older book; a build killed by
# SIGKILL leaves its temporary file, and the next build replaces it
# instead of packing it. The output is written inside the folder being
# packed, where a leftover would be picked up.
#
#   tests/tools/e2e_pack_interrupt.sh       (after the native build)
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
native=${EBOOK_NATIVE:-$root/build/native}
pack="$native/tools/duoleaf-pack/duoleaf-pack"
work="$root/build/e2e-pack-interrupt"
[ -x "$pack" ] || { echo "FAIL: duoleaf-pack is not built in $native"; exit 1; }

rm -rf "$work"
mkdir -p "$work/big"
cd "$work"
# Job control: background jobs then keep the default reaction to SIGINT
# and SIGQUIT instead of ignoring them. No core files from SIGQUIT.
set -m
ulimit -c 0

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# 48 pages of 2 MB that do not pack: long enough a build to stop half-way.
for i in $(seq 48); do head -c 2000000 /dev/urandom >"big/page$i.htm"; done
"$pack" build big -o big/Big.exe --archive-only >/dev/null
cp big/Big.exe older.exe

# start_build: a build in the background, returned once it has written
# 8 MB of its temporary file (pid in $pid).
start_build() {
  "$pack" build big -o big/Big.exe --archive-only >/dev/null 2>build.err &
  pid=$!
  local i
  for ((i = 0; i < 3000; i++)); do
    [ "$(stat -c %s big/Big.exe.partial 2>/dev/null || echo 0)" -ge 8000000 ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  fail "the build did not get half-way: $(cat build.err)"
  return 1
}

for sig in INT TERM HUP QUIT; do
  start_build || continue
  kill -s "$sig" "$pid"
  rc=0
  wait "$pid" || rc=$?
  want=$((128 + $(kill -l "$sig")))
  [ "$rc" = "$want" ] && echo "ok: SIG$sig ends the build with status $rc" ||
    fail "SIG$sig: exit status $rc, not $want"
  [ ! -e big/Big.exe.partial ] && echo "ok: SIG$sig leaves no temporary file" ||
    fail "SIG$sig: big/Big.exe.partial left behind"
  cmp -s big/Big.exe older.exe || fail "SIG$sig: the older book was changed"
done

start_build && {
  kill -s KILL "$pid"
  wait "$pid" || true
  [ -e big/Big.exe.partial ] || fail "SIGKILL: no temporary file to test the rebuild with"
}
cmp -s big/Big.exe older.exe || fail "SIGKILL: the older book was changed"
# A leftover of a killed build of another book, too.
head -c 1000000 /dev/urandom >big/Other.exe.partial

before=$fails
out=$("$pack" build big -o big/Big.exe --archive-only 2>&1) || fail "the rebuild failed: $out"
grep -q "^big/Big.exe: 49 files, 48 pages, " <<<"$out" ||
  fail "the rebuild packed something else: $out"
[ ! -e big/Big.exe.partial ] || fail "the rebuild left big/Big.exe.partial"
members=$("$pack" list big/Big.exe)
if grep -qi 'partial\|\.exe$' <<<"$members"; then fail "the rebuild packed a leftover: $members"; fi
"$pack" verify big/Big.exe >/dev/null || fail "verify refuses the rebuilt book"
[ "$fails" != "$before" ] || echo "ok: the rebuild replaced the leftover and packed 48 pages and the page list"

echo "$fails failures"
[ "$fails" -eq 0 ] || exit 1
rm -rf "$work/big" "$work/older.exe"
