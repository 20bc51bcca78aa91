#!/usr/bin/env bash
# End to end: duoleaf-pack build and extract when the disk fills up or a
# file-size limit is reached, at many points of the output. Every run must
# either exit 0 with a book that verify accepts (an extracted file equal to
# the member), or exit 2 with the system's reason, the older book (file)
# byte for byte as it was, and no temporary file left.
#
# The full disk is a small tmpfs mounted for the test (needs root; without
# it that part says "skipped: cannot mount" and the rest still runs); the
# limits come from prlimit --fsize, with the tool's default reaction to
# SIGXFSZ.
#
#   tests/tools/e2e_pack_full_disk.sh       (after the native build)
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
native=${EBOOK_NATIVE:-$root/build/native}
pack="$native/tools/duoleaf-pack/duoleaf-pack"
work="$root/build/e2e-pack-full-disk"
[ -x "$pack" ] || { echo "FAIL: duoleaf-pack is not built in $native"; exit 1; }
command -v prlimit >/dev/null || { echo "FAIL: prlimit is missing"; exit 1; }

mnt="$work/mnt"
mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
rm -rf "$work"
mkdir -p "$work/book" "$work/old" "$work/ref" "$work/ref-lzrw" "$mnt"
cd "$work"

fails=0
runs=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The book: pages that pack well, a picture that does not, a fake reader.
for i in 1 2 3 4 5; do
  { for l in $(seq 400); do echo "<p>Page $i, line $l of the sample text.</p>"; done; } >"book/page$i.htm"
done
head -c 180000 /dev/urandom >book/photo.jpg
# A stand-in carries the mark by which the tool knows a duoleaf reader
# (DuoleafReaderMark, duoleaf/archive/backup.h).
{ printf MZ; head -c 40000 /dev/urandom; printf '%s' "duoleaf reader: its book is the archive appended to this program"; } >reader.exe
# The older book differs from the new one, so that a replaced book shows.
cp book/page1.htm book/page2.htm old/
"$pack" build old -o old.exe --reader reader.exe >/dev/null
# Named as the books under test, so that their sizes are the same.
"$pack" build book -o ref/Book.exe --reader reader.exe >/dev/null
"$pack" build book -o ref-lzrw/Book.exe --reader reader.exe --lzrw >/dev/null
"$pack" extract ref/Book.exe photo.jpg -o photo.ref >/dev/null
cmp -s photo.ref book/photo.jpg || fail "the reference extract differs from the picture"

# check WHAT RC ERR TARGET OLDCOPY REASON KIND: one run's outcome.
#   KIND book: an exit-0 target must pass verify; file: equal photo.ref.
check() {
  local what=$1 rc=$2 err=$3 target=$4 old=$5 reason=$6 kind=$7
  runs=$((runs + 1))
  if [ -e "$target.partial" ]; then fail "$what: $target.partial left behind"; fi
  if grep -q "Cannot read file" <<<"$err"; then fail "$what: says \"Cannot read file\": $err"; fi
  case $rc in
    0)
      if [ "$kind" = book ]; then
        "$pack" verify "$target" >/dev/null 2>&1 || fail "$what: exit 0, but verify refuses the book"
      else
        cmp -s "$target" photo.ref || fail "$what: exit 0, but the file differs from the member"
      fi ;;
    2)
      grep -q "$reason" <<<"$err" || fail "$what: exit 2 without \"$reason\": $err"
      cmp -s "$target" "$old" || fail "$what: exit 2, and the older file was changed" ;;
    *) fail "$what: exit $rc: $err" ;;
  esac
}

# sizes TOTAL N: N sizes spread over 0..TOTAL, every 256 bytes of the last
# 4 KB, and the last bytes one by one.
sizes() {
  local total=$1 n=$2 i
  for ((i = 0; i < n; i++)); do echo $((total * i / n)); done
  for ((i = 4096; i > 0; i -= 256)); do echo $((total - i)); done
  for i in 4 3 2 1 0; do echo $((total - i)); done
  echo $((total + 1))
}

echo "== build and extract under file-size limits"
# limited TARGET SIZE CMD...: runs CMD with the limit; prints rc and err.
limited() {
  local size=$1 rc=0 err
  shift
  err=$(prlimit --fsize="$size" "$@" 2>&1 >/dev/null) || rc=$?
  printf '%s\n%s' "$rc" "$err"
}
for variant in zlib lzrw; do
  if [ $variant = zlib ]; then ref=ref/Book.exe; opts=(); n=60; else ref=ref-lzrw/Book.exe; opts=(--lzrw); n=30; fi
  total=$(stat -c %s "$ref")
  ok=0; refused=0
  for size in $(sizes "$total" "$n"); do
    cp old.exe Book.exe
    out=$(limited "$size" "$pack" build book -o Book.exe --reader reader.exe "${opts[@]}")
    rc=${out%%$'\n'*}; err=${out#*$'\n'}
    check "build ($variant) limited to $size of $total bytes" "$rc" "$err" Book.exe old.exe "File too large" book
    if [ "$size" -ge "$total" ] && [ "$rc" != 0 ]; then fail "build ($variant) failed with room for $total bytes"; fi
    if [ "$rc" = 0 ]; then ok=$((ok + 1)); else refused=$((refused + 1)); fi
  done
  echo "build ($variant, $total bytes): $ok complete, $refused refused"
done

member=$(stat -c %s photo.ref)
echo "an older file" >old-photo
ok=0; refused=0
for size in $(sizes "$member" 60); do
  cp old-photo photo.out
  out=$(limited "$size" "$pack" extract ref/Book.exe photo.jpg -o photo.out)
  rc=${out%%$'\n'*}; err=${out#*$'\n'}
  check "extract limited to $size of $member bytes" "$rc" "$err" photo.out old-photo "File too large" file
  if [ "$size" -ge "$member" ] && [ "$rc" != 0 ]; then fail "extract failed with room for $member bytes"; fi
  if [ "$rc" = 0 ]; then ok=$((ok + 1)); else refused=$((refused + 1)); fi
done
echo "extract ($member bytes): $ok complete, $refused refused"

echo "== build and extract on a full file system"
if mount -t tmpfs -o size=1m tmpfs "$mnt" 2>/dev/null; then
  trap 'umount "$mnt" 2>/dev/null || true' EXIT
  need=$(stat -c %s ref/Book.exe)
  for target in book file; do
    ok=0; refused=0
    rm -f "$mnt"/*
    if [ $target = book ]; then cp old.exe "$mnt/Book.exe"; else cp old-photo "$mnt/photo.out"; fi
    free=$(( $(stat -f -c '%a * %S' "$mnt") ))
    # Leave from a little more than the output down to nothing free.
    for step in $(seq 0 24); do
      left=$(( (need + 65536) * (24 - step) / 24 ))
      rm -f "$mnt/fill"
      fill=$((free - left))
      [ "$fill" -le 0 ] || head -c "$fill" /dev/zero >"$mnt/fill" 2>/dev/null || true
      rc=0
      if [ $target = book ]; then
        err=$("$pack" build book -o "$mnt/Book.exe" --reader reader.exe 2>&1 >/dev/null) || rc=$?
        check "build with $left bytes free" "$rc" "$err" "$mnt/Book.exe" old.exe "No space left on device" book
        [ "$rc" = 0 ] && cp old.exe "$mnt/Book.exe"
      else
        err=$("$pack" extract ref/Book.exe photo.jpg -o "$mnt/photo.out" 2>&1 >/dev/null) || rc=$?
        check "extract with $left bytes free" "$rc" "$err" "$mnt/photo.out" old-photo "No space left on device" file
        [ "$rc" = 0 ] && cp old-photo "$mnt/photo.out"
      fi
      if [ "$rc" = 0 ]; then ok=$((ok + 1)); else refused=$((refused + 1)); fi
    done
    echo "$target on a full disk: $ok complete, $refused refused"
    [ "$ok" -gt 0 ] && [ "$refused" -gt 0 ] || fail "$target on a full disk: the fill levels missed the point of failure"
  done
  umount "$mnt"
  trap - EXIT
else
  echo "skipped: cannot mount"
fi

echo "$runs runs, $fails failures"
[ "$fails" -eq 0 ]
