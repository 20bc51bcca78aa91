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
book="$win32/samples/reader/sample.bin"
render="$win32/tools/readerrender/reader-render.exe"
queue=ReaderPrint

if [ "${1:-}" != --inside ]; then
  for f in "$sample" "$book" "$render"; do
    [ -f "$f" ] || die "missing $f (build the win32 preset first)"
  done
  print_setup "$win32/e2e-print-reader"
  print_queue "$queue"
  mkdir -p "$work/run"
  ebook_xvfb "0 1280x1024x24" bash "$0" --inside "$work"
  exit $?
fi

work=$2
export WINEPREFIX="$work/wine"
key_path='HKCU\Software\Pagorix\Books\Making Books with Pagorix\Sample edition 1'
stored_page() { wine reg query "$key_path" /v LastViewedPage 2>/dev/null | tr -d '\r' | awk '/LastViewedPage/ {print $3}'; }

# A prefix made while the run's queue is up has that queue as its default.
check "the wine prefix's default printer" Ebook "$(probe_field printer "$(probe printer)")"
print_default "$queue"
printer_caps
check "the test's queue as the default printer" "$queue" "$printer"
[ "$dpi" -ge 96 ] || die "the printer's resolution is $dpi dpi"

xdotool mousemove 0 0
trace="$work/reader.trace"
cd "$work/run" || exit 1
reader_start "$sample" "Making Books with Pagorix - pagorix" "$trace"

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
reader_stop
check "the page shown after printing" 1 "$(stored_page)"
echo "print trace: $(du -h "$trace" | cut -f1)"
[ "$fails" -eq 0 ] && echo "e2e reader print: all passed" || echo "e2e reader print: $fails failed"
exit "$fails"
