#!/usr/bin/env bash
# End to end: the reader's printing where it used to go wrong, through real
# print queues under wine.
# - A printer of 72 dpi, below the screen's 96: LOGPIXELS div 96 is 0
#   there, so the reader prints at scale 1: the current page's sheet is the
#   composed page as it is, and "Printing completed" follows.
# - A queue that refuses jobs (cupsreject): the system reports the job as
#   failed, and the reader says so in its own box, "The printer reported an
#   error: not every page was printed.", instead of "Printing completed".
#   (A stopped queue, cupsdisable, takes jobs and keeps them: wine reports
#   success then, rightly, and the jobs print once the queue starts again.)
#
#   tests/print/e2e_reader_print_faults.sh      (after the win32 build; as root)
set -uo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$root/tests/print/print_lib.sh"
win32=$(cd "${EBOOK_WIN32:-$root/build/win32}" 2>/dev/null && pwd) || die "missing build folder ${EBOOK_WIN32:-$root/build/win32}"
sample="$win32/samples/reader/Sample.exe"
book="$win32/samples/reader/sample.bin"
render="$win32/tools/readerrender/reader-render.exe"
title="Making Books with Pagorix - pagorix"
error_text="The printer reported an error: not every page was printed."

if [ "${1:-}" != --inside ]; then
  for f in "$sample" "$book" "$render"; do
    [ -f "$f" ] || die "missing $f (build the win32 preset first)"
  done
  print_setup "$win32/e2e-print-reader-faults"
  print_ppd 72 "$work/lowres.ppd"
  print_queue ReaderLowRes "$work/lowres.ppd"
  print_queue ReaderRefusing
  cupsreject ReaderRefusing || die "cannot make ReaderRefusing refuse jobs"
  mkdir -p "$work/run"
  ebook_xvfb "0 1280x1024x24" bash "$0" --inside "$work"
  exit $?
fi

work=$2
export WINEPREFIX="$work/wine"
xdotool mousemove 0 0
cd "$work/run" || exit 1

# 72 dpi: the current page at scale 1. (The reader takes the default
# printer when it starts.)
queue=ReaderLowRes
print_default "$queue"
printer_caps
check "72 dpi: the printer's resolution" 72 "$dpi"
scale=1
trace="$work/lowres.trace"
reader_start "$sample" "$title" "$trace"
mark=$(stat -c %s "$trace")
click_print "$main"
check "72 dpi: the dialog" ok "$(probe_field dialog "$(probe dialog)")"
wait_drawn "$trace" "$mark" "Printing completed" 60 || fail "72 dpi: no \"Printing completed\""
close_box || fail "72 dpi: the box did not close"
check_jobs "72 dpi" 0
reader_stop

# A queue that refuses jobs: pages 0 and 1 cannot be printed.
queue=ReaderRefusing
print_default "$queue"
trace="$work/refusing.trace"
reader_start "$sample" "$title" "$trace"
mark=$(stat -c %s "$trace")
click_print "$main"
check "refusing queue: the dialog" ok "$(probe_field dialog "$(probe dialog 0 1)")"
if wait_drawn "$trace" "$mark" "$error_text" 30; then
  echo "ok: refusing queue: the box says \"$error_text\""
else
  fail "refusing queue: no box saying \"$error_text\" (the reader drew: $(drawn_text "$trace" "$mark" | cut -c1-300))"
fi
[[ "$(drawn_text "$trace" "$mark")" == *"Printing completed"* ]] \
  && fail "refusing queue: \"Printing completed\" was shown"
close_box || fail "refusing queue: the box did not close"
check "refusing queue: jobs in the queue" 0 "$(print_jobs "$queue" | wc -l)"
reader_stop

[ "$fails" -eq 0 ] && echo "e2e reader print faults: all passed" || echo "e2e reader print faults: $fails failed"
exit "$fails"
