#!/usr/bin/env bash
# End to end: duoleaf's two print buttons, through a real print queue (CUPS,
# a PostScript printer at 300 dpi writing to a file) under wine. A small
# book, packed by duoleaf-pack: the left page holds three paragraphs with a
# picture after the first (left-aligned) and one after the second
# (centred); the right page holds 150 numbered lines, more than one sheet.
# Each button prints its viewer's document, pages 1 to 999, as one job, with
# margins of 2 cm inside the printable area. Checked on the sheets
# (ghostscript's text extraction and rendering): the text in order, each
# picture at its size (96 px per inch) left-aligned under the text's left
# edge or centred between the margins, and between the lines it follows;
# nothing printed in the margins; and the long page breaks between lines:
# every line whole on exactly one sheet, in order. On a queue that refuses
# jobs, the button shows duoleaf's box saying not every page was printed.
#
#   tests/print/e2e_duoleaf_print.sh      (after the native and win32 builds; as root)
set -uo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$root/tests/print/print_lib.sh"
win32=$(cd "${EBOOK_WIN32:-$root/build/win32}" 2>/dev/null && pwd) || die "missing build folder ${EBOOK_WIN32:-$root/build/win32}"
native=${EBOOK_NATIVE:-$root/build/native}
exe=$(find "$win32" -name duoleaf.exe -type f 2>/dev/null | head -n1)
pack="$native/tools/duoleaf-pack/duoleaf-pack"
probe_exe=$(find "$win32" -name duoleaf_e2e_probe.exe -type f 2>/dev/null | head -n1)
queue=DuoleafPrint refusing=DuoleafRefusing
red='#d02020' blue='#2040c0'

if [ "${1:-}" != --inside ]; then
  [ -n "$exe" ] || die "duoleaf.exe is not built in $win32"
  [ -x "$pack" ] || die "duoleaf-pack is not built in $native"
  [ -n "$probe_exe" ] || die "duoleaf_e2e_probe.exe is not built in $win32"
  print_setup "$win32/e2e-print-duoleaf"
  cp "$probe_exe" "$work/e2e_probe.exe" || die "cannot copy $probe_exe"
  mkdir -p "$work/pages"
  convert -size 96x48 "xc:$red" "BMP3:$work/pages/red.bmp" || die "cannot draw the pictures"
  convert -size 64x64 "xc:$blue" "BMP3:$work/pages/blue.bmp" || die "cannot draw the pictures"
  cat >"$work/pages/page1.htm" <<'EOF'
<html><head><title>Left page</title></head><body>
<p>First line of the left page.</p>
<p><img src="red.bmp" width="96" height="48"></p>
<p>Second paragraph after the picture.</p>
<center><img src="blue.bmp"></center>
<p>Last words of the left page.</p>
</body></html>
EOF
  {
    echo '<html><head><title>Long page</title></head><body><p>'
    for i in $(seq -w 1 150); do echo "Line $i of the long page.<br>"; done
    echo '</p></body></html>'
  } >"$work/pages/page2.htm"
  "$pack" build "$work/pages" -o "$work/Printing.exe" --reader "$exe" >/dev/null || die "cannot pack the book"
  print_queue "$queue"
  print_queue "$refusing"
  cupsreject "$refusing" || die "cannot make $refusing refuse jobs"
  ebook_xvfb "0 1280x800x24" bash "$0" --inside "$work"
  exit $?
fi

work=$2
export WINEPREFIX="$work/wine"
print_default "$queue"
printer_caps

# wait_jobs N: the queue holds N jobs.
wait_jobs() {
  local i
  for ((i = 0; i < 150; i++)); do
    [ "$(print_jobs "$queue" | wc -l)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

(cd "$work" && wine Printing.exe >/dev/null 2>&1) &
runner=$!
wait_window Printing 30 >/dev/null || die "no duoleaf window"
sleep 2
buttons=$(cd "$work" && wine e2e_probe.exe Printing 2>/dev/null | tr -d '\r' | grep '^button' | sort -t= -k1.7n)
left_button=$(head -n1 <<<"$buttons" | cut -d= -f2)
right_button=$(tail -n1 <<<"$buttons" | cut -d= -f2)
[ -n "$left_button" ] && [ "$left_button" != "$right_button" ] || die "no print buttons: $buttons"
for b in "$left_button" "$right_button"; do
  xdotool mousemove "${b%,*}" "${b#*,}"
  sleep 0.5
  xdotool click 1
  n=$((${n:-0} + 1))
  wait_jobs "$n" || fail "print button $n: no job"
done
(cd "$work" && wine e2e_probe.exe Printing close >/dev/null 2>&1)
wait "$runner" || fail "duoleaf did not end cleanly"

log=$(print_release "$queue" "$work/jobs")
check "jobs printed" 2 "$(grep -c . <<<"$log")"
read -r left_id left_pages left_name <<<"$(sed -n 1p <<<"$log")"
read -r long_id long_pages long_name <<<"$(sed -n 2p <<<"$log")"
check "left button: the job's name" "Left page" "${left_name:-}"
check "right button: the job's name" "Long page" "${long_name:-}"
check "left button: sheets in the page log" 1 "${left_pages:-}"

# The margins, in device pixels from the sheet's corner: 2 cm inside the
# printable area.
read -r pw ph <<<"$(probe_field printable "$(probe printer)")"
m=$((2 * dpi * 100 / 254))
box_left=$((ox + m)) box_top=$((oy + m)) box_right=$((ox + pw - m)) box_bottom=$((oy + ph - m))
px() { echo $(($1 * dpi / 96)); } # CSS pixels to device pixels

# ink SHEET [COLOUR]: the bounding box "left top right bottom" of what is
# printed on SHEET (of COLOUR only, when given), empty when nothing is.
ink() {
  local bb
  if [ -n "${2:-}" ]; then
    bb=$(convert "$1" -fill white -fuzz 8% +opaque "$2" -fuzz 2% -format '%@' info: 2>/dev/null)
  else
    bb=$(convert "$1" -fuzz 2% -format '%@' info: 2>/dev/null)
  fi
  sed -nE 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/p' <<<"$bb" \
    | awk '$1 > 0 && $2 > 0 { print $3, $4, $3 + $1, $4 + $2 }'
}
within_margins() { # SHEET WHAT
  local l t r b
  read -r l t r b <<<"$(ink "$1")"
  if [ -z "${l:-}" ]; then
    fail "$2: nothing printed"
  elif [ "$l" -ge "$box_left" ] && [ "$t" -ge "$box_top" ] && [ "$r" -le "$box_right" ] && [ "$b" -le "$box_bottom" ]; then
    echo "ok: $2: printed within the 2 cm margins"
  else
    fail "$2: printed at ($l, $t)-($r, $b), outside the margins ($box_left, $box_top)-($box_right, $box_bottom)"
  fi
}
# text PS: the text ghostscript finds in PS, one line per text line, without
# spaces (its word gaps are guesses); sheets one after the other.
text() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dTextFormat=3 -sOutputFile=- "$1" 2>/dev/null \
    | tr -d ' \r' | grep -v '^$'
}
# baselines PS: the baseline of each text line of PS's first sheet, in
# device pixels from the sheet's top.
baselines() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- -dLastPage=1 "$1" 2>/dev/null \
    | sed -n 's/^<span bbox="[0-9]* \([0-9]*\) .*/\1/p' | uniq | awk -v dpi="$dpi" '{ print int($1 * dpi / 72) }'
}
near() { [ $(($1 - $2)) -le 3 ] && [ $(($2 - $1)) -le 3 ]; } # A B: within 3 device pixels

# The left page: text in order, the pictures where the viewer put them.
ps="$work/jobs/job-$left_id.ps"
check "left page: its text in order" \
  "Firstlineoftheleftpage.|Secondparagraphafterthepicture.|Lastwordsoftheleftpage." \
  "$(text "$ps" | paste -sd'|')"
check "left page: sheets" 1 "$(print_render "$ps" "$dpi" "$work/jobs/left")"
sheet="$work/jobs/left-1.ppm"
within_margins "$sheet" "left page"
mapfile -t base < <(baselines "$ps")
text_left=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- "$ps" 2>/dev/null \
  | sed -n 's/^<span bbox="\([0-9]*\) .*/\1/p' | sort -n | head -n1)
text_left=$((text_left * dpi / 72))
read -r l t r b <<<"$(ink "$sheet" "$red")"
if [ -z "${l:-}" ] || [ ${#base[@]} -lt 3 ]; then
  fail "left page: no red picture or fewer than 3 lines of text (${#base[@]})"
else
  check "red picture: size" "$(px 96) x $(px 48)" "$((r - l)) x $((b - t))"
  near "$l" "$text_left" && echo "ok: red picture: at the text's left edge" \
    || fail "red picture: left edge at $l, the text's at $text_left"
  [ "$t" -gt "${base[0]}" ] && [ "$b" -lt "${base[1]}" ] && echo "ok: red picture: between lines 1 and 2" \
    || fail "red picture: rows $t to $b, not between the baselines ${base[0]} and ${base[1]}"
fi
read -r l t r b <<<"$(ink "$sheet" "$blue")"
if [ -z "${l:-}" ] || [ ${#base[@]} -lt 3 ]; then
  fail "left page: no blue picture"
else
  check "blue picture: size" "$(px 64) x $(px 64)" "$((r - l)) x $((b - t))"
  near $((l + r)) $((box_left + box_right)) && echo "ok: blue picture: centred between the margins" \
    || fail "blue picture: columns $l to $r, not centred between $box_left and $box_right"
  [ "$t" -gt "${base[1]}" ] && [ "$b" -lt "${base[2]}" ] && echo "ok: blue picture: between lines 2 and 3" \
    || fail "blue picture: rows $t to $b, not between the baselines ${base[1]} and ${base[2]}"
fi

# The long page: more than one sheet, each line whole on exactly one. The
# printer's file also holds the lines drawn just past a sheet's edge and
# clipped there (text extraction sees through clipping), so the lines a
# sheet shows are counted on its picture: runs of rows with ink, all of one
# line's height, 150 in all; the text, each line taken once, in order.
ps="$work/jobs/job-$long_id.ps"
sheets=$(print_render "$ps" "$dpi" "$work/jobs/long")
check "long page: sheets in the output as in the page log" "${long_pages:-}" "$sheets"
[ "$sheets" -ge 2 ] && echo "ok: long page: $sheets sheets" || fail "long page: $sheets sheet(s), not more than one"
check "long page: its text in order" \
  "$(for i in $(seq -w 1 150); do echo "Line${i}ofthelongpage."; done | paste -sd'|')" \
  "$(text "$ps" | awk '!seen[$0]++' | paste -sd'|')"
# bands SHEET: the height of each run of rows with ink on SHEET, top down.
bands() {
  convert "$1" -colorspace Gray -threshold 60% -scale "1x$(identify -format %h "$1")!" -depth 16 txt:- \
    | awk -F'[,: ()]+' 'NR > 1 { ink = ($4 < 65535); if (ink && !on) { top = $2; on = 1 } else if (!ink && on) { print $2 - top; on = 0 } }
                        END { if (on) print NR - 1 - top }'
}
all_bands=""
for ((s = 1; s <= sheets; s++)); do
  within_margins "$work/jobs/long-$s.ppm" "long page, sheet $s"
  all_bands+="$(bands "$work/jobs/long-$s.ppm")"$'\n'
done
check "long page: lines shown on the sheets" 150 "$(grep -c . <<<"$all_bands")"
height=$(grep . <<<"$all_bands" | sort -n | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
check "long page: lines cut at a sheet's edge (shorter than $height rows)" 0 \
  "$(grep . <<<"$all_bands" | awk -v h="${height:-0}" '$1 < h - 1' | wc -l)"

# A queue that refuses jobs: the system fails the button's job (wine says so
# when the document ends), and duoleaf says not every page was printed.
print_default "$refusing"
(cd "$work" && wine Printing.exe >/dev/null 2>&1) &
runner=$!
wait_window Printing 30 >/dev/null || die "no duoleaf window on the refusing queue"
sleep 2
xdotool mousemove "${left_button%,*}" "${left_button#*,}"
sleep 0.5
xdotool click 1
box=""
for ((i = 0; i < 100; i++)); do
  box=$(cd "$work" && wine e2e_probe.exe Printing box 2>/dev/null | tr -d '\r' | sed -n 's/^box=//p')
  [ -n "$box" ] && break
  sleep 0.2
done
check "refusing queue: the box" "The printer reported an error: not every page was printed." "$box"
check "refusing queue: jobs in the queue" 0 "$(print_jobs "$refusing" | wc -l)"
sleep 0.5
(cd "$work" && wine e2e_probe.exe Printing close >/dev/null 2>&1)
wait "$runner" || fail "duoleaf did not end cleanly after the refused job"

[ "$fails" -eq 0 ] && echo "e2e duoleaf print: all passed" || echo "e2e duoleaf print: $fails failed"
exit "$fails"
