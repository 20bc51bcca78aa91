# Shared by the print tests (sourced): the builds they test, the print
# queue, a wine prefix, the helper programs, the reader's window and boxes
# as a user meets them, and the jobs a queue held.
#
# The queue is the test run's (scripts/test starts it and names it in
# CUPS_SERVER and EBOOK_PRINT_DIR) or, for a test run alone, one of the
# test's own, stopped when the test ends. The queues a test adds hold every
# job until print_release lets them out one at a time, since the printer's
# file keeps only the last job.
root=${EBOOK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
. "$root/scripts/lib.sh"
export WINEDEBUG=-all

fails=0
check() { # what want got
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: want '$2', got '$3'"; fails=$((fails + 1)); fi
}
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
die() { echo "FAIL: $*"; exit 1; }

# print_setup WORK: a fresh WORK folder with the helpers built in it, the
# print queue and a fresh wine prefix WORK/wine that sees it.
print_setup() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work"
  i686-w64-mingw32-gcc -O1 -Wall -o "$work/print_probe.exe" "$root/tests/print/print_probe_win.c" \
    -lwinspool -lgdi32 || die "cannot build print_probe.exe"
  gcc -O2 -Wall -o "$work/pagecompare" "$root/tests/print/pagecompare.c" || die "cannot build pagecompare"
  if [ -z "${EBOOK_PRINT_DIR:-}" ] || ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    ebook_print_start "$work/print" || die "no print queue"
    trap 'ebook_print_stop "$work/print"' EXIT
  else
    trap 'lpadmin -d Ebook 2>/dev/null' EXIT
  fi
  export WINEPREFIX="$work/wine"
  ebook_wine_prefix "$WINEPREFIX"
}

# print_queue NAME [PPD]: a queue of its own for the test, holding its jobs.
print_queue() {
  lpadmin -x "$1" 2>/dev/null
  ebook_print_queue "$@" || die "cannot add the queue $1"
  lpadmin -p "$1" -o job-hold-until-default=indefinite || die "cannot make $1 hold its jobs"
}

# print_default NAME: makes the queue NAME the default printer, of the
# scheduler and so of every wine program started from now on (wine takes
# the scheduler's default as its own at each start); "Ebook" again when the
# test ends.
print_default() {
  lpadmin -d "$1" || die "cannot make $1 the default printer"
}

# print_jobs QUEUE: the ids of the jobs QUEUE holds, oldest first.
print_jobs() {
  lpstat -o "$1" 2>/dev/null | sed -n "s/^$1-\([0-9]*\) .*/\1/p" | sort -n
}

# print_release QUEUE DEST: lets the held jobs of QUEUE out one at a time,
# each printed into DEST/job-ID.ps, and prints "ID PAGES NAME" for each from
# the scheduler's page log (a job that does not come out is named on
# standard error and left out).
print_release() {
  local q=$1 dest=$2 id i
  mkdir -p "$dest"
  for id in $(print_jobs "$q"); do
    lp -i "$q-$id" -H resume >/dev/null || { echo "cannot release job $id of $q" >&2; continue; }
    for ((i = 0; i < 300; i++)); do
      lpstat -W completed -o "$q" 2>/dev/null | grep -q "^$q-$id " && break
      sleep 0.2
    done
    if [ "$i" -ge 300 ]; then
      echo "job $id of $q did not complete" >&2
      continue
    fi
    cp "$EBOOK_PRINT_DIR/out/$q.ps" "$dest/job-$id.ps"
    awk -v id="$id" '$1 == id' "$EBOOK_PRINT_DIR/log/page_log"
  done
}

# print_render PS DPI OUT: the sheets of PS rendered by ghostscript at DPI
# into OUT-1.ppm, OUT-2.ppm, ...; prints how many.
print_render() {
  rm -f "$3"-*.ppm
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r"$2" -sOutputFile="$3-%d.ppm" "$1" >/dev/null 2>&1
  find "$(dirname "$3")" -maxdepth 1 -name "$(basename "$3")-*.ppm" | wc -l
}

# print_compare SHEET.ppm PAGE.ppm SCALE OFFSET-X OFFSET-Y WHAT: pagecompare,
# with SHEET-FAILED.png beside a sheet that differs.
print_compare() {
  local failed=${1%.ppm}-FAILED
  rm -f "$failed.png" "$failed.ppm"
  if out=$("$work/pagecompare" "$1" "$2" "$3" "$4" "$5" "$failed.ppm"); then
    echo "ok: $6 ($out)"
  else
    [ -f "$failed.ppm" ] && convert "$failed.ppm" "$failed.png" && rm -f "$failed.ppm"
    fail "$6: the printed sheet differs from the composed page ($out; see $failed.png)"
  fi
}

# probe ARGS...: print_probe.exe's answer.
probe() { (cd "$work" && wine print_probe.exe "$@" 2>/dev/null | tr -d '\r'); }

# probe_field NAME TEXT: the value of NAME=... in the probe's output.
probe_field() { sed -n "s/^$1=//p" <<<"$2" | tr -d '\r'; }

# printer_caps: the default printer as the programs see it: printer (its
# name), dpi, scale (the reader's enlargement, dpi div 96) and the
# printable area's corner ox, oy.
printer_caps() {
  local caps
  caps=$(probe printer)
  printer=$(probe_field printer "$caps")
  read -r dpi _ <<<"$(probe_field dpi "$caps")"
  read -r ox oy <<<"$(probe_field offset "$caps")"
  [ -n "$printer" ] && [ -n "$dpi" ] && [ -n "$oy" ] || die "no default printer: $caps"
  scale=$((dpi / 96))
  echo "printer $printer: $dpi dpi, printable area from ($ox, $oy), LOGPIXELS div 96 = $scale"
}

# compose P: page P of the book $book as the reader composes it (by
# reader-render, $render), into $work/page-P.ppm.
compose() { wine "$render" "$(winepath -w "$book")" "$1" "$(winepath -w "$work/page-$1.ppm")" >/dev/null 2>&1; }

# check_jobs WHAT PAGE...: the jobs $queue holds are one per PAGE, in
# order, each "Pagorix page" of one sheet that shows PAGE enlarged $scale
# times at the printable area's corner, rendered at $dpi.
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

# --- the reader's window and boxes (inside the virtual display) ---

# wait_window NAME SECONDS: the X window id of a visible window titled NAME.
wait_window() {
  local i w
  for ((i = 0; i < $2 * 10; i++)); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# drawn_text LOG OFFSET: the texts the program drew after byte OFFSET of
# its font trace (WINEDEBUG=trace+font), joined by spaces: a box's lines
# and the words of a line may be drawn one by one.
drawn_text() {
  tail -c +"$(($2 + 1))" "$1" | sed -n 's/.*NtGdiExtTextOutW .*, L"\(.*\)", [0-9]*, [^,]*)$/\1/p' \
    | tr '\n' ' ' | tr -s ' '
}

# wait_drawn LOG OFFSET TEXT SECONDS: true once TEXT was drawn after OFFSET.
wait_drawn() {
  local i
  for ((i = 0; i < $4 * 5; i++)); do
    [[ "$(drawn_text "$1" "$2")" == *"$3"* ]] && return 0
    sleep 0.2
  done
  return 1
}

# reader_box: the window id of the reader's box on the screen: its boxes
# have no title (the main window has the book's; the screen has none
# either).
reader_box() {
  local screen
  screen=$(printf '%d' "$(xwininfo -root | awk '/Window id:/ {print $4}')")
  xdotool search --onlyvisible --name '^$' 2>/dev/null | grep -vx "$screen" | head -n1
}

# close_box: answers the reader's box with Enter and waits for it to go.
close_box() {
  local b i
  b=$(reader_box)
  [ -n "$b" ] || return 1
  xdotool windowfocus "$b" 2>/dev/null || true
  sleep 0.3
  xdotool key Return
  for ((i = 0; i < 50; i++)); do
    [ -z "$(reader_box)" ] && return 0
    sleep 0.1
  done
  return 1
}

# click_print MAIN: a click on the reader's hidden print button, below the
# information button at the window's top left.
click_print() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 12)) $((Y + 65))
  sleep 0.6
  xdotool click 1
}

# print_ppd DPI OUT: the generic PostScript printer's description with one
# resolution, DPI, as its default, into the file OUT.
print_ppd() {
  awk -v dpi="$1" '
    /^\*OpenUI \*PageSize/ && !done {
      print "*OpenUI *Resolution/Resolution: PickOne"
      print "*OrderDependency: 10 AnySetup *Resolution"
      print "*DefaultResolution: " dpi "dpi"
      print "*Resolution " dpi "dpi/" dpi " dpi: \"<</HWResolution[" dpi " " dpi "]>>setpagedevice\""
      print "*CloseUI: *Resolution"
      done = 1
    }
    { print }' "$EBOOK_PRINT_DIR/etc/ppd/Ebook.ppd" >"$2"
  grep -q "^\*DefaultResolution: $1dpi" "$2" || die "cannot write a $1 dpi printer description"
}

# reader_start EXE TITLE TRACE: starts the reader with its font trace in
# TRACE, answers the greeting of a first start and waits for the main
# window titled TITLE; sets reader_pid and main.
reader_start() {
  local greet first
  first=$(wine reg query 'HKCU\Software\Pagorix\Setup' /v FirstLaunch 2>/dev/null | tr -d '\r' \
            | awk '/FirstLaunch/ {print $3}')
  WINEDEBUG=-all,trace+font wine "$1" >/dev/null 2>"$3" &
  reader_pid=$!
  if [ "$first" != True ]; then
    greet=$(wait_window "Congratulations!" 30) || die "no greeting on the first start"
    xdotool windowfocus "$greet" 2>/dev/null
    sleep 0.3
    xdotool key Return
  fi
  main=$(wait_window "$2" 30) || die "no main window"
  sleep 1
}

# reader_stop: F4, and the reader ends.
reader_stop() {
  xdotool windowfocus "$main" 2>/dev/null
  sleep 0.3
  xdotool key F4
  wait "$reader_pid" || fail "the reader did not end cleanly"
}
