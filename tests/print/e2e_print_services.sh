#!/usr/bin/env bash
# End to end: the services the print tests stand on (scripts/lib.sh), as a
# test run on a shared machine meets them.
# - ebook_print_start: a scheduler that keeps everything in its folder, with
#   the queue "Ebook" as its default, printing a job into out/Ebook.ps.
# - ebook_print_stop: the scheduler and its socket go; a pid file left by a
#   killed run, whose number now names another program, leaves that
#   program alone.
# - ebook_xvfb: when the first virtual display does not come up (another
#   run's clash, played here by an xvfb-run that hands over a display that
#   is not there), the command runs once in a new one, with its own status.
#
#   tests/print/e2e_print_services.sh      (as root)
set -uo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$root/tests/print/print_lib.sh"
work="${EBOOK_WIN32:-$root/build/win32}/e2e-print-services"
rm -rf "$work"
mkdir -p "$work"
dir="$work/print"
trap 'ebook_print_stop "$dir"; [ -n "${other:-}" ] && kill "$other" 2>/dev/null' EXIT

# The scheduler: its files in its folder, a job printed into it.
ebook_print_start "$dir" || die "the scheduler did not start"
pid=$(cat "$dir/cupsd.pid")
check "scheduler: its socket" "$(cat "$dir/socket")" "$CUPS_SERVER"
check "scheduler: the default queue" "system default destination: Ebook" "$(lpstat -d 2>&1)"
check "scheduler: the queue prints into its folder" "$dir/out/Ebook.ps" \
  "$(lpstat -v Ebook 2>&1 | sed 's|^device for Ebook: [a-z:]*//*|/|')"
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Services) show showpage\n' >"$work/job.ps"
lp -d Ebook -t "Services job" "$work/job.ps" >/dev/null || fail "scheduler: lp refused the job"
for ((i = 0; i < 100; i++)); do
  [ -n "$(lpstat -W completed -o Ebook 2>/dev/null)" ] && break
  sleep 0.2
done
check "scheduler: the job completed" 1 "$(lpstat -W completed -o Ebook 2>/dev/null | wc -l)"
check "scheduler: the printed text" Services \
  "$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- "$dir/out/Ebook.ps" 2>/dev/null | tr -d ' \r\n')"
check "scheduler: the page log names the job" "1 Services job" \
  "$(awk '{ print $2, $3, $4 }' "$dir/log/page_log" 2>/dev/null)"

# Stopping: the scheduler and its socket go.
sock=$CUPS_SERVER
ebook_print_stop "$dir"
kill -0 "$pid" 2>/dev/null && fail "stop: the scheduler $pid still runs"
[ -e "$sock" ] && fail "stop: the socket $sock is left"
[ -e "$dir/cupsd.pid" ] && fail "stop: the pid file is left"
lpstat -r 2>/dev/null | grep -q 'is running' && fail "stop: lpstat still reaches a scheduler"
echo "ok: stop: scheduler, socket and pid file gone"

# A stale pid file naming another program: that program goes on.
sleep 60 &
other=$!
echo "$other" >"$dir/cupsd.pid"
ebook_print_stop "$dir"
if kill -0 "$other" 2>/dev/null; then
  echo "ok: stop: a stale pid file's program is left alone"
else
  fail "stop: a stale pid file's program $other was killed"
fi
kill "$other" 2>/dev/null
other=""
check "stop: the stale pid file is removed" no "$([ -e "$dir/cupsd.pid" ] && echo yes || echo no)"
# ... and one naming a program that has ended: nothing to do, nothing said.
sh -c 'echo $$' >"$dir/cupsd.pid"
check "stop: a pid file of an ended program, said" "" "$(ebook_print_stop "$dir" 2>&1)"

# A display clash: the first xvfb-run hands over a display that is not there.
mkdir -p "$work/bin"
real_xvfb=$(command -v xvfb-run)
cat >"$work/bin/xvfb-run" <<EOF
#!/usr/bin/env bash
if [ ! -e "$work/clashed" ]; then
  : >"$work/clashed"
  while [ "\${1:-}" != bash ]; do shift; done
  DISPLAY=:997 "\$@"
  exit 1
fi
exec "$real_xvfb" "\$@"
EOF
chmod +x "$work/bin/xvfb-run"
rc=0
PATH="$work/bin:$PATH" ebook_xvfb "0 640x480x24" bash -c 'echo run >>"$1"; xdpyinfo | sed -n "s/^ *dimensions: *\([0-9x]*\) .*/\1/p" >>"$1"; exit 7' _ "$work/ran" \
  2>"$work/xvfb.err" || rc=$?
check "display clash: the clash happened" yes "$([ -e "$work/clashed" ] && echo yes || echo no)"
check "display clash: the command ran once, in the new display" "run|640x480" "$(paste -sd'|' "$work/ran" 2>/dev/null)"
check "display clash: the command's status" 7 "$rc"
check "display clash: said" 1 "$(grep -c 'none came up' "$work/xvfb.err")"

[ "$fails" -eq 0 ] && echo "e2e print services: all passed" || echo "e2e print services: $fails failed"
exit "$fails"
