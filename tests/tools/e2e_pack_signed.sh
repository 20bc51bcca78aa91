#!/usr/bin/env bash
# End to end, as a publisher signs and brands a duoleaf book: the sample
# book packed onto the win32 duoleaf.exe with an icon, file properties and
# a signature by a throw-away certificate made by openssl.
#  - osslsigncode accepts the signature; icoutils' wrestool lists the icon
#    group and the version resource, and the icon it extracts holds the
#    pictures of the .ico file given (icotool lists both alike);
#  - under wine, in a virtual display, the signed book opens on its first
#    spread and turns a page; so does a copy whose certificate bytes are
#    damaged (the reader does not judge the signature), which verify
#    reports while it still restores every file;
#  - the Windows tool (duoleaf-pack.exe under wine) refuses a signed
#    duoleaf.exe as the base of a book.
#
#   tests/tools/e2e_pack_signed.sh          (after the native and win32 builds)
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
win32=${EBOOK_WIN32:-$root/build/win32}
native=${EBOOK_NATIVE:-$root/build/native}
pack="$native/tools/duoleaf-pack/duoleaf-pack"
pack_exe="$win32/tools/duoleaf-pack/duoleaf-pack.exe"
reader="$win32/duoleaf/app/duoleaf.exe"
probe_exe="$win32/tests/duoleaf/duoleaf_e2e_probe.exe"
for f in "$pack" "$pack_exe" "$reader" "$probe_exe"; do
  [ -f "$f" ] || { echo "FAIL: missing $f (build the native and win32 presets first)"; exit 1; }
done
for t in osslsigncode openssl wrestool icotool convert xdotool xvfb-run; do
  command -v $t >/dev/null || { echo "FAIL: missing $t (run scripts/setup)"; exit 1; }
done
work="$root/build/e2e-pack-signed"
rm -rf "$work"
mkdir -p "$work/signed" "$work/damaged"
cd "$work"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

printf '%s' 'harbour-Pass 4' >password.txt
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Harbour Books test" >/dev/null 2>&1 || { echo "FAIL: openssl made no certificate"; exit 1; }
openssl pkcs12 -export -out cert.p12 -inkey key.pem -in cert.pem -passout file:password.txt \
  || { echo "FAIL: openssl made no PKCS#12 file"; exit 1; }
convert -size 48x48 gradient:'#1d3557-#e63946' -define icon:auto-resize=48,32,16 book.ico

"$pack" build "$root/samples/duoleaf" -o signed/Signed.exe --reader "$reader" --icon book.ico \
  --title "Harbour Nights" --author "Ann Quill" --publisher "Tide Press" --edition "2.5" \
  --sign cert.p12 --password-file password.txt >build.log 2>&1 || { cat build.log; echo "FAIL: build"; exit 1; }
grep -q 'harbour-Pass' build.log && fail "the password shows in the tool's output"

osslsigncode verify -CAfile cert.pem -in signed/Signed.exe >verify.log 2>&1 \
  || fail "osslsigncode does not accept the book: $(tail -n 3 verify.log)"
wrestool -l signed/Signed.exe >resources.txt
grep -q -- "--type=14 --name='MAINICON'" resources.txt || fail "wrestool lists no icon group: $(cat resources.txt)"
grep -q -- "--type=16 " resources.txt || fail "wrestool lists no version resource: $(cat resources.txt)"
wrestool -x --type=14 -o extracted.ico signed/Signed.exe
[ "$(icotool -l extracted.ico)" = "$(icotool -l book.ico)" ] \
  || fail "the book's icon is not the one given: $(icotool -l extracted.ico) / $(icotool -l book.ico)"
wrestool -x --raw --type=16 -o version.bin signed/Signed.exe
for text in "Harbour Nights" "Ann Quill" "Tide Press" "Signed.exe"; do
  utf16=$(printf '%s' "$text" | iconv -f ASCII -t UTF-16LE | od -An -tx1 | tr -d ' \n')
  od -An -tx1 version.bin | tr -d ' \n' | grep -q "$utf16" || fail "the version resource lacks \"$text\""
done
[ "$fails" -gt 0 ] || echo "ok: osslsigncode accepts the book; wrestool and icotool find its icon and properties"

# A copy with a byte inside its certificate table turned: the table's file
# offset and length are the security directory's (PE header + 152).
cp signed/Signed.exe damaged/Signed.exe
pe=$(od -An -tu4 -j 60 -N 4 signed/Signed.exe | tr -d ' ')
read -r table length < <(od -An -tu4 -j $((pe + 152)) -N 8 signed/Signed.exe)
at=$((table + length / 2))
byte=$(od -An -tu1 -j "$at" -N 1 damaged/Signed.exe | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 0x5A)))" | dd of=damaged/Signed.exe bs=1 seek="$at" conv=notrunc 2>/dev/null
rc=0
"$pack" verify damaged/Signed.exe --trust cert.pem >damaged.log 2>&1 || rc=$?
[ "$rc" = 2 ] && grep -q "signed, but the signature does not check" damaged.log \
  && grep -q ": 1 problem$" damaged.log || fail "verify of the damaged copy: exit $rc: $(cat damaged.log)"
for f in "$root"/samples/duoleaf/*; do
  "$pack" extract damaged/Signed.exe "$(basename "$f")" -o extracted.bin >/dev/null 2>&1 \
    && cmp -s extracted.bin "$f" || fail "the damaged copy does not restore $(basename "$f")"
done
[ "$fails" -gt 0 ] || echo "ok: a damaged signature is reported and every file still restores"

cp "$probe_exe" probe.exe
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
cat >inside.sh <<'INSIDE'
set -uo pipefail
work=$1
fails=0
check() { # what want got
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: want '$2', got '$3'"; fails=$((fails + 1)); fi
}
probe() { (cd "$work" && wine probe.exe Signed "$@" 2>/dev/null | tr -d '\r'); }
field() { sed -n "s/^$1=//p" <<<"$2"; }
wineboot -i >/dev/null 2>&1
for copy in signed damaged; do
  (cd "$work/$copy" && wine Signed.exe >/dev/null 2>&1) &
  runner=$!
  win=""
  for _ in $(seq 60); do
    win=$(xdotool search --name '^Signed$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.5
  done
  if [ -z "$win" ]; then
    echo "FAIL: $copy: no window named Signed"; fails=$((fails + 1)); wineserver -k; continue
  fi
  sleep 2
  out=$(probe)
  check "$copy: left panel at start" "page 1 - page1" "$(field status0 "$out")"
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true
  xdotool key --clearmodifiers F4
  sleep 1.5
  out=$(probe)
  check "$copy: F4 turns to" "page 3 - page3" "$(field status0 "$out")"
  probe close >/dev/null
  for _ in $(seq 40); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.5
  done
  kill -0 "$runner" 2>/dev/null && { echo "FAIL: $copy: the program did not end"; fails=$((fails + 1)); wineserver -k; }
  wineserver -w 2>/dev/null || true
done

# The Windows tool refuses a signed reader.
rc=0
out=$(cd "$work" && wine pack.exe build book -o Refused.exe --reader reader-signed.exe 2>&1) || rc=$?
out=$(tr -d '\r' <<<"$out")
check "duoleaf-pack.exe refuses a signed reader (exit status)" 2 "$rc"
check "duoleaf-pack.exe says why" 1 "$(grep -c 'is signed: adding a book would break its signature' <<<"$out")"
check "nothing written for a signed reader" 0 "$(cd "$work" && ls | grep -c '^Refused')"
wineserver -k 2>/dev/null || true
exit "$fails"
INSIDE
osslsigncode sign -pkcs12 cert.p12 -readpass password.txt -in "$reader" -out reader-signed.exe >/dev/null \
  || fail "osslsigncode did not sign duoleaf.exe"
cp "$pack_exe" pack.exe
cp -r "$root/samples/duoleaf" book

status=0
xvfb-run -a -s "-screen 0 1280x800x24" bash inside.sh "$work" || status=$?
fails=$((fails + status))
[ "$fails" -eq 0 ] && echo "e2e signed duoleaf book: all passed" || echo "e2e signed duoleaf book: $fails failed"
[ "$fails" -eq 0 ] || exit 1
rm -rf "$WINEPREFIX"
