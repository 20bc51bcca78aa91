#!/usr/bin/env bash
# End to end, as a publisher and a reader would meet pagorix-pack: one
# Markdown file with pictures, footnotes and links, one command, and the
# book executable opens in the reader under wine.
#  - the rewritten reader.exe: icoutils' wrestool lists the icon (our own
#    with --icon), the cursor, the version resource and RCDATA "PAGORIX",
#    and the book it extracts is the one built alone; verify passes;
#  - the reader finds its book: its window is titled after it, and each of
#    a few spreads it shows equals, pixel for pixel, what render composes
#    natively from the same book (a -FAILED.png is left beside a mismatch);
#  - the book is signed with a throw-away certificate made by openssl:
#    osslsigncode accepts it, and it is the signed book that opens in the
#    reader; with a byte of its certificate damaged, verify reports the
#    signature and the reader still opens it and turns its pages;
#  - the Windows tool (pagorix-pack.exe under wine, with the reader, fonts
#    and patterns beside it) typesets the same book byte for byte;
#  - a signed reader is refused, and a failed build leaves no file.
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
win32=$(cd "${EBOOK_WIN32:-$root/build/win32}" 2>/dev/null && pwd) || { echo "missing win32 build"; exit 1; }
native=$(cd "${EBOOK_NATIVE:-$root/build/native}" 2>/dev/null && pwd) || { echo "missing native build"; exit 1; }
pack="$native/tools/pagorix-pack/pagorix-pack"
pack_exe="$win32/tools/pagorix-pack/pagorix-pack.exe"
reader="$win32/reader/app/reader.exe"
for f in "$pack" "$pack_exe" "$reader"; do
  [ -f "$f" ] || { echo "missing $f (build the native and win32 presets first)"; exit 1; }
done
command -v wrestool >/dev/null || { echo "missing wrestool (icoutils; run scripts/setup)"; exit 1; }
for t in osslsigncode openssl; do command -v $t >/dev/null || { echo "missing $t (run scripts/setup)"; exit 1; }; done
fail() { echo "FAIL: $*"; exit 1; }

out="$win32/e2e-pagorix"
rm -rf "$out"; mkdir -p "$out/book"
cd "$out"

# The book: a cover, a picture, footnotes, web and internal links.
convert -size 380x540 gradient:'#1d3557-#a8dadc' -fill '#f1faee' -draw 'circle 190,200 190,120' book/cover.png
convert -size 240x120 plasma:fractal -blur 0x1 book/field.jpg
{
  echo '---'
  echo 'title: The Test of Type'
  echo 'author: A. Tester'
  echo 'publisher: Proof Press'
  echo 'edition: Proof 3'
  echo 'cover: cover.png'
  echo '---'
  echo '# Setting the Page'
  echo
  for i in 1 2 3 4 5 6; do
    echo "Paragraph $i of a book whose pages are set by total fit, so that the spaces of its justified lines are even and long words such as typesetting, hyphenation and representation are divided where the patterns allow.[^n$i] A link to [the second part](#second-part) and one to [the web](https://example.org/book) sit in the text."
    echo
  done
  echo '![A field of colour](field.jpg)'
  echo
  echo '## Second part'
  echo
  for i in 7 8 9 10 11 12; do
    echo "Paragraph $i goes on with plain words that fill the column to its edge, line after line, until the page is full and the next one begins."
    echo
  done
  for i in 1 2 3 4 5 6; do echo "[^n$i]: The note $i."; echo; done
} > book/book.md

# Build, with our own icon, signed.
convert -size 32x32 xc:'#e63946' -fill white -draw 'rectangle 8,8 23,23' icon.png
icotool -c -o book.ico icon.png
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Proof Press test" >/dev/null 2>&1 || fail "openssl made no certificate"
printf '%s' 'proof-password' > password.txt
openssl pkcs12 -export -out cert.p12 -inkey key.pem -in cert.pem -passout file:password.txt \
  || fail "openssl made no PKCS#12 file"
"$pack" build book/book.md -o Book.exe --reader "$reader" --icon book.ico \
  --sign cert.p12 --password-file password.txt > build.log 2>&1 || fail "build failed: $(cat build.log)"
if grep -q 'proof-password' build.log; then fail "the password was shown"; fi
"$pack" build book/book.md -o book.bin >/dev/null
"$pack" verify Book.exe --trust cert.pem > verify.log || fail "verify did not pass: $(cat verify.log)"
grep -q 'signed, the signature checks' verify.log || fail "verify does not report the signature: $(cat verify.log)"
osslsigncode verify -CAfile cert.pem -in Book.exe >osslsigncode.log 2>&1 \
  || fail "osslsigncode does not accept the signed book: $(tail -n 5 osslsigncode.log)"
"$pack" info Book.exe > info.txt
grep -q 'key:        HKCU\\Software\\Pagorix\\Books\\The Test of Type\\Proof 3' info.txt || fail "info names no key: $(cat info.txt)"
echo "build, signing, verify and info: ok"

# An independent reader of the resources.
wrestool -l Book.exe > resources.txt
for want in "--type=14 --name='MAINICON'" "--type=12 --name='HANDPOINT'" "--type=10 --name='PAGORIX'" "--type=16 --name=1"; do
  grep -qF -- "$want" resources.txt || fail "wrestool does not list $want: $(cat resources.txt)"
done
wrestool -x --raw --type=10 --name=PAGORIX Book.exe > extracted.bin
cmp -s extracted.bin book.bin || fail "the book wrestool extracts differs from book.bin"
wrestool -x --type=14 --name=MAINICON Book.exe > icon-out.ico
cmp -s -n "$(stat -c %s book.ico)" icon-out.ico book.ico || fail "the program icon is not book.ico"
wrestool -x --raw --type=16 Book.exe | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\0' | grep -q 'Proof Press' \
  || fail "the version resource does not name the publisher"
echo "wrestool: icon, cursor, version and book listed; book and icon extracted intact: ok"

# The reader under wine, against render.
export WINEPREFIX="$out/wine" WINEDEBUG=-all
screen="-screen 0 1280x1024x24"
WINEPREFIX="$WINEPREFIX" xvfb-run -a -s "$screen" bash -c \
  'wineboot -i && wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f && wineserver -w' >/dev/null 2>&1 || true
pages=(3 5)
for p in "${pages[@]}"; do "$pack" render Book.exe --page "$p" -o "render-$p.png" >/dev/null; done
cp Book.exe Damaged.exe
printf '\x5a' | dd of=Damaged.exe bs=1 seek=$(( $(stat -c %s Book.exe) - 200 )) conv=notrunc 2>/dev/null
if "$pack" verify Damaged.exe --trust cert.pem >/dev/null 2>damaged.log; then fail "a damaged signature passed verify"; fi
grep -q 'the signature does not check' damaged.log || fail "verify does not report the damaged signature: $(cat damaged.log)"
cat > session.sh <<'EOS'
set -euo pipefail
out=$1; shift
fail() { echo "FAIL: $*"; exit 1; }
wait_window() {
  local i w
  for ((i = 0; i < $2 * 10; i++)); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
press() { xdotool windowfocus "$1" 2>/dev/null || true; sleep 0.3; xdotool key "$2"; sleep 1; }
xdotool mousemove 0 0
cd "$out"
wine Book.exe & pid=$!
greet=$(wait_window "Congratulations!" 30) || fail "no greeting"
press "$greet" Return
main=$(wait_window "The Test of Type - pagorix" 20) || fail "the reader did not open its book"
shown=0 # the cover; Enter shows the spreads 1, 3, 5, ...
for want in "$@"; do
  while [ "$shown" -lt "$want" ]; do
    press "$main" Return
    if [ "$shown" -eq 0 ]; then shown=1; else shown=$((shown + 2)); fi
  done
  sleep 1
  import -window root "shot-$want.png"
  geometry=$(xdotool getwindowgeometry "$main")
  pos=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1+\2/p')
  size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
  convert "shot-$want.png" -crop "${size}+${pos}" +repage "window-$want.png"
  want_size=$(identify -format '%wx%h' "render-$want.png")
  [ "$want_size" = "$size" ] || fail "page $want: window is $size, render $want_size"
  diff=$(compare -metric AE "window-$want.png" "render-$want.png" "window-$want-FAILED.png" 2>&1 || true)
  [ "$diff" = "0" ] || fail "page $want: the reader's window differs from render in $diff pixels (see $out/window-$want-FAILED.png)"
  rm -f "window-$want-FAILED.png"
  echo "spread $want: the reader's window equals render ($size): ok"
done
press "$main" F4
wait "$pid" || true

# The book with its certificate damaged still opens and turns pages.
wine Damaged.exe & pid=$!
main=$(wait_window "The Test of Type - pagorix" 30) || fail "the reader did not open the book with a damaged signature"
sleep 1
import -window root damaged-before.png
press "$main" Return
sleep 1
import -window root damaged-after.png
diff=$(compare -metric AE damaged-before.png damaged-after.png null: 2>&1 || true)
[ "$diff" != "0" ] || fail "the book with a damaged signature did not turn its page"
echo "damaged signature: the book opens and turns its page: ok"
press "$main" F4
for ((i = 0; i < 50; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" || true
EOS
xvfb-run -a -s "$screen" bash session.sh "$out" "${pages[@]}"

# The Windows tool typesets the same book.
mkdir -p win && cp book/* win/
wine "$(dirname "$pack_exe")/pagorix-pack.exe" build 'win\book.md' -o 'win\book.bin' >/dev/null 2>win.log \
  || fail "pagorix-pack.exe failed: $(cat win.log)"
cmp -s win/book.bin book.bin || fail "pagorix-pack.exe set a different book"
echo "pagorix-pack.exe under wine: the same book byte for byte: ok"

# A signed reader is refused; a failed build leaves nothing behind.
osslsigncode sign -pkcs12 cert.p12 -readpass password.txt -in "$reader" -out signed.exe >/dev/null \
  || fail "osslsigncode could not sign the reader"
if "$pack" build book/book.md -o Signed-Book.exe --reader signed.exe 2>signed.log; then fail "a signed reader was accepted"; fi
grep -q 'signed' signed.log || fail "no reason given for refusing the signed reader: $(cat signed.log)"
[ ! -e Signed-Book.exe ] && [ ! -e Signed-Book.exe.partial ] || fail "a refused build left a file"
echo "old book" > Kept.exe
printf '# A\n\n![](missing.png)\n' > book/bad.md
if "$pack" build book/bad.md -o Kept.exe --reader "$reader" 2>bad.log; then fail "a missing picture was accepted"; fi
grep -q 'bad.md:3' bad.log || fail "the missing picture's message names no line: $(cat bad.log)"
[ "$(cat Kept.exe)" = "old book" ] && [ ! -e Kept.exe.partial ] || fail "a failed build touched the older book"
echo "signed reader refused, failed build keeps the older file: ok"
