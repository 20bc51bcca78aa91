#!/usr/bin/env bash
# End to end: the sample book executable under Xvfb and wine, as a new user
# would meet it. First start shows the greeting; keys turn pages and open
# the build-date box; F4 ends the program, which stores its page; the second
# start has no greeting and opens at that page, and its window matches,
# pixel for pixel, the page composed from the same book by reader-render.
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
win32=${EBOOK_WIN32:-$root/build/win32}
# The session runs in a folder of its own, so a relative build folder is
# taken from where the script was started.
win32=$(cd "$win32" 2>/dev/null && pwd) || { echo "missing build folder ${EBOOK_WIN32:-$root/build/win32}"; exit 1; }
sample="$win32/samples/reader/Sample.exe"
book="$win32/samples/reader/sample.bin"
render="$win32/tools/readerrender/reader-render.exe"
for f in "$sample" "$book" "$render"; do
  [ -f "$f" ] || { echo "missing $f (build the win32 preset first)"; exit 1; }
done
out="$win32/e2e-reader" # beside the build it tests, apart from other builds' runs
rm -rf "$out"; mkdir -p "$out/run"
export WINEPREFIX="$out/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# One screen size for the prefix's set-up and the session: wine keeps the
# display it was set up with.
screen="-screen 0 1280x1024x24"
WINEPREFIX="$WINEPREFIX" xvfb-run -a -s "$screen" wineboot -i >/dev/null 2>&1 || true
# The fonts Windows has, as our other prefixes set them.
(. "$root/scripts/lib.sh" && ebook_wine_fonts && wineserver -w) >/dev/null 2>&1 || true

cat >"$out/session.sh" <<'EOS'
set -euo pipefail
sample=$1 book=$2 render=$3 out=$4
key_path='HKCU\Software\Pagorix\Books\Making Books with Pagorix\Sample edition 1'
fail() { echo "FAIL: $*"; exit 1; }
# wait_window NAME SECONDS: the X window id of a window titled NAME.
wait_window() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    local w; w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# wait_gone NAME SECONDS: the window titled NAME has closed.
wait_gone() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
press() { xdotool windowfocus "$1" 2>/dev/null || true; sleep 0.3; xdotool key "$2"; sleep 0.8; }
stored_page() { wine reg query "$key_path" /v LastViewedPage 2>/dev/null | tr -d '\r' | awk '/LastViewedPage/ {print $3}'; }
xdotool mousemove 0 0

# First start: information box, then the greeting, then the book at page 0.
cd "$out/run"
wine "$sample" & pid=$!
wait_window "Information" 20 >/dev/null || fail "no information box while loading"
greet=$(wait_window "Congratulations!" 20) || fail "no greeting on the first start"
press "$greet" Return
wait_gone "Congratulations!" 10 || fail "the greeting did not close"
main=$(wait_window "Making Books with Pagorix - pagorix" 20) || fail "no main window"
sleep 1
import -window root "$out/first.png"
press "$main" Return   # page 1: the first spread
press "$main" Return   # page 3
press "$main" Up       # back to page 1
press "$main" v
date_box=$(wait_window "Build date" 10) || fail "V did not open the build-date box"
press "$date_box" Return
wait_gone "Build date" 10 || fail "the build-date box did not close"
press "$main" F4
rc=0; wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after F4"
page=$(stored_page)
[ "$page" = "1" ] || fail "stored page is '$page', expected 1"
echo "first start: greeting, keys, build date, F4 and stored page 1: ok"

# Second start: no greeting, opens at page 1.
wine "$sample" & pid=$!
main=$(wait_window "Making Books with Pagorix - pagorix" 30) || fail "no main window on the second start"
xdotool search --name "^Congratulations!\$" >/dev/null 2>&1 && fail "greeting shown twice"
sleep 1.5
import -window root "$out/second.png"
geometry=$(xdotool getwindowgeometry "$main")
pos=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1+\2/p')
size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
press "$main" F4
wait "$pid" || fail "second start did not end cleanly"
convert "$out/second.png" -crop "${size}+${pos}" +repage "$out/window.png"
wine "$render" "$(winepath -w "$book")" 1 "$(winepath -w "$out/reference.ppm")" >/dev/null
want=$(identify -format '%wx%h' "$out/reference.ppm")
[ "$want" = "$size" ] || fail "window is $size, the composed spread $want"
diff=$(compare -metric AE "$out/window.png" "$out/reference.ppm" "$out/window-FAILED.png" 2>&1 || true)
[ "$diff" = "0" ] || fail "screenshot differs from the composed page in $diff pixels (see $out/window-FAILED.png)"
rm -f "$out/window-FAILED.png"
echo "second start: no greeting, page 1, screenshot equals the composed spread ($size): ok"
EOS

xvfb-run -a -s "$screen" bash "$out/session.sh" "$sample" "$book" "$render" "$out"
