#!/usr/bin/env bash
# End to end: the sample book packed with duoleaf-pack onto duoleaf.exe,
# started under wine in a virtual display. Checks the caption and the status
# panels after start-up and after F4 / F2 / Shift+F4 / Shift+F2 typed on the
# X display, selects text with the mouse and copies it through the page's
# popup menu, saves screenshots, closes the window and checks the settings
# file it wrote, and that no access violation happened while it ran and
# closed (wine notes every exception, and goes on after one in a window
# procedure). A window stored in the screen's corner opens on the screen.
# On a full disk (a small file system of its own, where the test may mount
# one) closing shows "Unable to write to" the settings file and leaves that
# file as it was. A small probe program (e2e_probe_win.c, built by the win32
# build as duoleaf_e2e_probe.exe) reads the window from outside.
#
#   tests/duoleaf/e2e_duoleaf.sh            (after the native and win32 builds)
#   EBOOK_WIN32=build/x-win32 EBOOK_NATIVE=build/x-native tests/duoleaf/e2e_duoleaf.sh
#   DUOLEAF_EXE=path/to/duoleaf.exe ...     (another reader program)
set -euo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
win32=${EBOOK_WIN32:-$root/build/win32}
native=${EBOOK_NATIVE:-$root/build/native}
exe=${DUOLEAF_EXE:-$(find "$win32" -name duoleaf.exe -type f 2>/dev/null | head -n1)}
pack="$native/tools/duoleaf-pack/duoleaf-pack"
probe_exe=$(find "$win32" -name duoleaf_e2e_probe.exe -type f 2>/dev/null | head -n1)
work="$root/build/e2e-duoleaf"
[ -n "$exe" ] && [ -f "$exe" ] || { echo "FAIL: duoleaf.exe is not built in $win32"; exit 1; }
[ -n "$probe_exe" ] || { echo "FAIL: duoleaf_e2e_probe.exe is not built in $win32"; exit 1; }
[ -x "$pack" ] || { echo "FAIL: duoleaf-pack is not built in $native"; exit 1; }

rm -rf "$work"
mkdir -p "$work/book"
"$pack" build "$root/samples/duoleaf" -o "$work/book/Sample.exe" --reader "$exe"
"$pack" build "$root/samples/duoleaf" -o "$work/book/Lzrw.exe" --reader "$exe" --lzrw
"$pack" build "$root/samples/duoleaf" -o "$work/book/Full.exe" --reader "$exe"
cp "$probe_exe" "$work/probe.exe"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

cat >"$work/inside.sh" <<'INSIDE'
set -uo pipefail
work=$1
fails=0
check() { # what want got
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: want '$2', got '$3'"; fails=$((fails + 1)); fi
}
probe() { (cd "$work" && wine probe.exe Sample "$@" 2>/dev/null | tr -d '\r'); }
field() { sed -n "s/^$1=//p" <<<"$2"; }
wineboot -i >/dev/null 2>&1
# The fonts Windows has, as our other prefixes set them.
(. "$EBOOK_LIB_SH" && ebook_wine_fonts && wineserver -w) >/dev/null 2>&1 || true
# Wine's one-line note of each exception, for the access violation check.
(cd "$work/book" && WINEDEBUG=-all,warn+seh wine Sample.exe >/dev/null 2>"$work/sample.seh.log") &
runner=$!
win=""
for _ in $(seq 60); do
  win=$(xdotool search --name '^Sample$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "FAIL: no window named Sample"; exit 1; }
sleep 2
out=$(probe)
check caption Sample "$(field caption "$out")"
check "left panel at start" "page 1 - page1" "$(field status0 "$out")"
check "right panel at start" "page 2 - page2" "$(field status1 "$out")"
import -window root "$work/start.png" 2>/dev/null || true
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true
key() {
  xdotool key --clearmodifiers "$1"
  sleep 1.5
  out=$(probe)
}
key F4
check "F4: left" "page 3 - page3" "$(field status0 "$out")"
check "F4: right" "page 4 - page10" "$(field status1 "$out")"
import -window root "$work/next.png" 2>/dev/null || true
key F4
check "F4 again: left" "page 4 - page10" "$(field status0 "$out")"
check "F4 again: right" "page 5 - page11" "$(field status1 "$out")"
key F2
check "F2: left" "page 2 - page2" "$(field status0 "$out")"
key shift+F2
check "Shift+F2: left" "page 1 - page1" "$(field status0 "$out")"
key shift+F4
check "Shift+F4: right" "page 5 - page11" "$(field status1 "$out")"
# The tool buttons, clicked with the mouse: next, then first; the hint of
# the next button while the mouse rests on it.
click_button() { # left edge on the panel
  local at
  at=$(field "button$1" "$out")
  [ -n "$at" ] || { echo "FAIL: no button at $1"; fails=$((fails + 1)); return; }
  xdotool mousemove "${at%,*}" "${at#*,}"
  sleep 1.5
  out=$(probe)
  tip=$(field tip "$out")
  import -window root "$work/hint$1.png" 2>/dev/null || true
  xdotool click 1
  sleep 1.5
  out=$(probe)
}
click_button 64
check "hint of the first button" "First Page" "$tip"
check "first button: left" "page 1 - page1" "$(field status0 "$out")"
click_button 136
check "hint of the next button" "Next Page" "$tip"
check "next button: left" "page 3 - page3" "$(field status0 "$out")"
# The go-to box from its shortcut, answered from the keyboard.
xdotool key --clearmodifiers F3
sleep 1.5
xdotool type --delay 100 2
xdotool key Return
sleep 1.5
out=$(probe)
check "F3, 2, Return: left" "page 2 - page2" "$(field status0 "$out")"
key shift+F4
# Select text in the left page with the mouse, copy it through the
# viewer's popup menu.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 12)) $((Y + 62)) mousedown 1 mousemove $((X + 200)) $((Y + 64)) mousemove $((X + 330)) $((Y + 66)) mouseup 1
sleep 0.5
xdotool mousemove $((X + 150)) $((Y + 200)) click 3
sleep 1
out=$(probe)
check "popup menu on the left page" 1 "$(field popup "$out")"
import -window root "$work/popup.png" 2>/dev/null || true
xdotool key c
sleep 1
out=$(probe)
check "popup closed" 0 "$(field popup "$out")"
clip=$(field clipboard "$out")
case "$clip" in
  *[a-zA-Z]*) echo "ok: copied '$clip'" ;;
  *) echo "FAIL: nothing copied"; fails=$((fails + 1)) ;;
esac
probe close >/dev/null
for _ in $(seq 40); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$runner" 2>/dev/null; then echo "FAIL: the program did not end"; fails=$((fails + 1)); kill "$runner"; fi
wineserver -w 2>/dev/null || true
check "no access violation while running and closing" 0 \
  "$(grep -c 'EXCEPTION_ACCESS_VIOLATION' "$work/sample.seh.log")"

# The same book packed with LZRW1-KH members opens at its first spread,
# here with a window stored in the lower right corner of the 1280 x 800
# screen: it opens whole on the screen.
printf '[EbookF]\r\nLeft=1250\r\nTop=780\r\n' >"$work/book/Lzrw.ini"
(cd "$work/book" && wine Lzrw.exe >/dev/null 2>&1) &
runner=$!
for _ in $(seq 60); do
  xdotool search --name '^Lzrw$' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 2
out=$(cd "$work" && wine probe.exe Lzrw 2>/dev/null | tr -d '\r')
check "LZRW1-KH book: left" "page 1 - page1" "$(field status0 "$out")"
check "LZRW1-KH book: right" "page 2 - page2" "$(field status1 "$out")"
IFS=, read -r left top right bottom <<<"$(field bounds "$out")"
check "window stored in the corner is on the screen" 1 \
  "$([ "${left:--1}" -ge 0 ] && [ "${top:--1}" -ge 0 ] && [ "${right:-9999}" -le 1280 ] && [ "${bottom:-9999}" -le 800 ] && echo 1 || echo 0)"
(cd "$work" && wine probe.exe Lzrw close >/dev/null 2>&1)
for _ in $(seq 40); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$runner" 2>/dev/null && { echo "FAIL: the LZRW1-KH book did not end"; fails=$((fails + 1)); kill "$runner"; }
wineserver -w 2>/dev/null || true

# A full disk at exit, in a mount namespace of its own (the file system
# goes with it); the wine server starts inside, so it sees that disk.
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash "$work/fulldisk.sh" "$work" || fails=$((fails + $?))
else
  echo "skipped: a full disk (no mount namespace here)"
fi
exit "$fails"
INSIDE

cat >"$work/fulldisk.sh" <<'FULLDISK'
set -uo pipefail
work=$1
full="$work/full"
fails=0
check() { # what want got
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: want '$2', got '$3'"; fails=$((fails + 1)); fi
}
mkdir -p "$full"
if ! mount -t tmpfs -o size=4m tmpfs "$full" 2>/dev/null; then
  echo "skipped: a full disk (cannot mount a file system)"
  exit 0
fi
cp "$work/book/Full.exe" "$full/Full.exe"
# Settings of just under a page of the file system (4096 bytes) without
# the window's size, which the exit adds: written in place they would need
# a second page, which is not there.
head='[EbookF]\r\nState=0\r\nLeft=100\r\nTop=80\r\n\r\n[Settings]\r\nPageMode=0\r\nBookOwner=Ann Reader\r\n\r\n[Notes]\r\nText='
pad=$((4090 - $(printf "$head" | wc -c) - 2))
{ printf "$head"; head -c "$pad" /dev/zero | tr '\0' n; printf '\r\n'; } >"$full/Full.ini"
cp "$full/Full.ini" "$work/full-before.ini"
dd if=/dev/zero of="$full/filler" bs=4k >/dev/null 2>&1 || true
(cd "$full" && wine Full.exe >/dev/null 2>&1) &
runner=$!
for _ in $(seq 60); do
  xdotool search --name '^Full$' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 2
(cd "$work" && wine probe.exe Full close >/dev/null 2>&1)
box=""
for _ in $(seq 40); do
  box=$(cd "$work" && wine probe.exe Full box 2>/dev/null | tr -d '\r' | sed -n 's/^box=//p')
  [ -n "$box" ] && break
  sleep 0.5
done
want="Unable to write to Z:$(tr / '\\' <<<"$full")\\Full.ini"
check "full disk at exit: the error box" "$want" "$box"
for _ in $(seq 40); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$runner" 2>/dev/null && { echo "FAIL: the program did not end on a full disk"; fails=$((fails + 1)); wineserver -k; }
wineserver -w 2>/dev/null || true
check "full disk at exit: the settings file as it was" 1 "$(cmp -s "$full/Full.ini" "$work/full-before.ini" && echo 1 || echo 0)"
check "full disk at exit: nothing left beside it" "Full.exe Full.ini filler" "$(cd "$full" && echo *)"
umount "$full"
exit "$fails"
FULLDISK

status=0
export EBOOK_LIB_SH="$root/scripts/lib.sh"
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/inside.sh" "$work" || status=$?

ini="$work/book/Sample.ini"
if [ -f "$ini" ]; then
  got=$(tr -d '\r' <"$ini")
  want=$'[EbookF]\nState=0\nLeft=192\nTop=121\nWidth=696\nHeight=480\n\n[Settings]\nPageMode=0\nBookOwner=Quen Haldor'
  if [ "$got" = "$want" ]; then echo "ok: settings file"; else
    echo "FAIL: settings file:"; cat "$ini"; status=$((status + 1)); fi
else
  echo "FAIL: no settings file $ini"; status=$((status + 1))
fi
echo "screenshots: $work/start.png $work/next.png $work/popup.png"
[ "$status" -eq 0 ] && echo "e2e duoleaf: all passed" || echo "e2e duoleaf: $status failed"
exit "$status"
