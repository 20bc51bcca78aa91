#!/usr/bin/env bash
# End to end: the sample book prints through a real print queue (CUPS, a
# PostScript printer at 300 dpi writing to a file) under wine, as a user
# prints: the hidden print button, then the system's print dialog. First
# the current page with the dialog's fields as they are (OK from the
# keyboard), then pages 2 to 4 typed into the dialog's fields. Each time:
# "Printing completed", one job "Pagorix page" of one sheet per page, and
# each sheet, rendered by ghostscript at the printer's resolution, is the
# page as reader-render composes it, enlarged by LOGPIXELS div 96 and
# placed at the printable area's corner. Afterwards the window shows the
# page it showed before printing.
#
#   tests/print/e2e_reader_print.sh      (after the win32 build; as root)
set -uo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$root/tests/print/print_lib.sh"
win32=$(cd "${EBOOK_WIN32:-$root/build/win32}" 2>/dev/null && pwd) || die "missing build folder ${EBOOK_WIN32:-$root/build/win32}"
sample="$win32/samples/reader/Sample.exe"
book="$win32/samples/reader/harbour.bin"
render="$win32/tools/readerrender/reader-render.exe"
queue=ReaderPrint

if [ "${1:-}" != --inside ]; then
  for f in "$sample" "$book" "$render"; do
    [ -f "$f" ] || die "missing $f (build the win32 preset first)"
  done
  print_setup "$win32/e2e-print-reader"
  print_queue "$queue"
  mkdir -p "$work/run"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$work"
  exit $?
fi

work=$2
export WINEPREFIX="$work/wine"
probe() { (cd "$work" && wine print_probe.exe "$@" 2>/dev/null | tr -d '\r'); }
key_path='HKCU\Software\Pagorix\Books\Lanterns on the Quay\First sample edition'
stored_page() { wine reg query "$key_path" /v LastViewedPage 2>/dev/null | tr -d '\r' | awk '/LastViewedPage/ {print $3}'; }

# A prefix made while the run's queue is up has that queue as its default.
check "the wine prefix's default printer" Ebook "$(probe_field printer "$(probe printer)")"
print_default "$queue"
caps=$(probe printer)
check "the test's queue as the default printer" "$queue" "$(probe_field printer "$caps")"
read -r dpi dpiy <<<"$(probe_field dpi "$caps")"
read -r ox oy <<<"$(probe_field offset "$caps")"
[ -n "$dpi" ] && [ "$dpi" -ge 96 ] || die "the printer's resolution is '$dpi'"
scale=$((dpi / 96))
echo "printer: $dpi x $dpiy dpi, printable area from ($ox, $oy), scale $scale"

# page P -> $work/page-P.ppm, composed by the reader's own code.
compose() { wine "$render" "$(winepath -w "$book")" "$1" "$(winepath -w "$work/page-$1.ppm")" >/dev/null 2>&1; }

# check_jobs WHAT PAGE...: the held jobs are one per PAGE, in order, each
# "Pagorix page" of one sheet that shows PAGE.
check_jobs() {
  local what=$1 dest log p id pages name n i=0
  shift
  dest="$work/$(tr ' ' - <<<"$what")"
  check "$what: jobs" "$#" "$(print_jobs "$queue" | wc -l)"
  log=$(print_release "$queue" "$dest")
  check "$what: jobs printed" "$#" "$(grep -c . <<<"$log")"
  for p in "$@"; do
    i=$((i + 1))
    read -r id pages name <<<"$(sed -n "${i}p" <<<"$log")"
    [ -n "${id:-}" ] || continue
    check "$what: job $i is named" "Pagorix page" "$name"
    check "$what: job $i, sheets in the page log" 1 "$pages"
    n=$(print_render "$dest/job-$id.ps" "$dpi" "$dest/job-$id")
    check "$what: job $i, sheets in the output" 1 "$n"
    compose "$p" || { fail "reader-render cannot compose page $p"; continue; }
    [ "$n" -ge 1 ] && print_compare "$dest/job-$id-1.ppm" "$work/page-$p.ppm" "$scale" "$ox" "$oy" \
      "$what: job $i shows page $p enlarged $scale times"
  done
}

xdotool mousemove 0 0
trace="$work/reader.trace"
cd "$work/run" || exit 1
WINEDEBUG=-all,trace+font wine "$sample" >/dev/null 2>"$trace" &
pid=$!
greet=$(wait_window "Congratulations!" 30) || die "no greeting on the first start"
xdotool windowfocus "$greet" 2>/dev/null
sleep 0.3
xdotool key Return
main=$(wait_window "Lanterns on the Quay - pagorix" 20) || die "no main window"
sleep 1

# The current page, the dialog answered from the keyboard.
mark=$(stat -c %s "$trace")
click_print "$main"
dialog=$(wait_window Print 20) || die "the print button opened no print dialog"
xdotool windowfocus "$dialog" 2>/dev/null
sleep 0.5
xdotool key Return
wait_drawn "$trace" "$mark" "Printing completed" 60 || fail "one page: no \"Printing completed\""
close_box || fail "one page: the box did not close"
check_jobs "one page" 0

# Pages 2 to 4 from page 1, the range typed into the dialog's fields.
xdotool windowfocus "$main" 2>/dev/null
sleep 0.3
xdotool key Return
sleep 1
mark=$(stat -c %s "$trace")
click_print "$main"
check "pages 2 to 4: the dialog" ok "$(probe_field dialog "$(probe dialog 2 4)")"
wait_drawn "$trace" "$mark" "Printing completed" 60 || fail "pages 2 to 4: no \"Printing completed\""
close_box || fail "pages 2 to 4: the box did not close"
check_jobs "pages 2 to 4" 2 3 4

# The window went back to page 1, which F4 stores.
xdotool windowfocus "$main" 2>/dev/null
sleep 0.3
xdotool key F4
wait "$pid" || fail "the reader did not end cleanly"
check "the page shown after printing" 1 "$(stored_page)"
echo "print trace: $(du -h "$trace" | cut -f1)"
[ "$fails" -eq 0 ] && echo "e2e reader print: all passed" || echo "e2e reader print: $fails failed"
exit "$fails"
