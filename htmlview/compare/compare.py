#!/usr/bin/env python3
"""Compares our layout of era-typical pages with headless Chromium's.

For every page in pages/, Chromium (Debian's chromium package) lays out a
copy with a probe script that reports each word's box and each picture's
box; our control lays out the page under wine with the same fonts
(htmlview_dump.exe of the win32 build). Words are matched in reading
order; the script reports per page how many words and pictures lie within
the tolerance, the largest differences, and writes results.txt beside
itself. Lines are compared by their first word.

Usage: compare.py [--width 640] [--build build/win32] [--tolerance 4]
Needs: chromium, wine, xvfb-run; the win32 build with htmlview_dump.exe.
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

PROBE = r"""
<script>
window.addEventListener('load', function () {
  var out = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  var items = [];
  while (walker.nextNode()) {
    var n = walker.currentNode, re = /\S+/g, m;
    var p = n.parentNode;
    if (p && (p.nodeName == 'SCRIPT' || p.nodeName == 'STYLE' || p.nodeName == 'TITLE')) continue;
    while ((m = re.exec(n.nodeValue))) {
      var r = document.createRange();
      r.setStart(n, m.index);
      r.setEnd(n, m.index + m[0].length);
      var rs = r.getClientRects();
      if (!rs.length) continue;
      out.push('word ' + Math.round(rs[0].left) + ' ' + Math.round(rs[0].top + window.scrollY) + ' ' +
               Math.round(rs[0].height) + ' ' + m[0]);
    }
  }
  var imgs = document.getElementsByTagName('img');
  for (var i = 0; i < imgs.length; i++) {
    var b = imgs[i].getBoundingClientRect();
    out.push('pic ' + Math.round(b.left) + ' ' + Math.round(b.top + window.scrollY) + ' ' +
             Math.round(b.width) + ' ' + Math.round(b.height));
  }
  var pre = document.createElement('pre');
  pre.id = 'probe-out';
  pre.textContent = out.join('\n');
  document.documentElement.appendChild(pre);
});
</script>
"""


def parse(lines):
    words, pics = [], []
    for line in lines:
        parts = line.split(" ", 4)
        if parts[0] == "word" and len(parts) == 5:
            words.append((int(parts[1]), int(parts[2]), int(parts[3]), parts[4]))
        elif parts[0] == "pic" and len(parts) == 5:
            pics.append(tuple(int(x) for x in parts[1:5]))
    return words, pics


def run_probe(page, work, probe_script, width, tmp):
    """What probe_script (appended to a copy of page placed in work, a copy
    of the page's folder) leaves in <pre id="probe-out"> in headless Chromium."""
    probe = os.path.join(work, "probe-" + os.path.basename(page))
    with open(page, "rb") as f:
        text = f.read().decode("cp1252")
    with open(probe, "wb") as f:
        f.write((text + probe_script).encode("cp1252"))
    profile = tempfile.mkdtemp(dir=tmp)
    cmd = ["chromium", "--headless", "--disable-gpu", "--no-sandbox", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--hide-scrollbars",
           "--user-data-dir=" + profile, "--window-size=%d,2000" % width, "--dump-dom", "file://" + probe]
    dom = subprocess.run(cmd, capture_output=True, timeout=120).stdout.decode("utf-8", "replace")
    m = re.search(r'<pre id="probe-out">(.*?)</pre>', dom, re.S)
    if not m:
        raise RuntimeError("no probe output from chromium for " + page)
    return html.unescape(m.group(1))


def run_dump(page, width, build, *options):
    """What htmlview_dump.exe of the win32 build prints for page, under wine."""
    exe = os.path.join(build, "htmlview", "htmlview_dump.exe")
    # No debugger on a crash: it would wait for ever.
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winedbg.exe=d",
               WINEPREFIX=os.environ.get("WINEPREFIX", os.path.join(ROOT, "build", "compare-wine")))
    cmd = ["xvfb-run", "-a", "wine", exe, "Z:" + page.replace("/", "\\"), str(width), *options]
    run = subprocess.run(cmd, capture_output=True, timeout=300, env=env)
    if run.returncode != 0:
        raise RuntimeError("htmlview_dump failed for " + page)
    return run.stdout.decode("cp1252", "replace")


def chromium(page, width, tmp):
    work = os.path.join(tmp, "page")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(os.path.dirname(page), work)
    return parse(run_probe(page, work, PROBE, width, tmp).split("\n"))


def ours(page, width, build):
    return parse(run_dump(page, width, build).replace("\r", "").split("\n"))


def compare(name, theirs, mine, tol):
    tw, tp = theirs
    mw, mp = mine
    report = []
    # Words in reading order; a word Chromium splits differently ends the match.
    n = min(len(tw), len(mw))
    matched = 0
    while matched < n and tw[matched][3] == mw[matched][3]:
        matched += 1
    dx = [abs(tw[i][0] - mw[i][0]) for i in range(matched)]
    dy = [abs(tw[i][1] - mw[i][1]) for i in range(matched)]
    within = sum(1 for i in range(matched) if dx[i] <= tol * 2 and dy[i] <= tol)
    report.append("%s: %d words here, %d in Chromium, %d matched in order; %d of them within %dpx across and %dpx down"
                  % (name, len(mw), len(tw), matched, within, 2 * tol, tol))
    if matched:
        worst = max(range(matched), key=lambda i: (dy[i], dx[i]))
        report.append("  largest difference at %r: ours (%d,%d), Chromium (%d,%d)"
                      % (mw[worst][3], mw[worst][0], mw[worst][1], tw[worst][0], tw[worst][1]))
    # Lines: a word that starts a new line in Chromium's layout.
    lines = [i for i in range(matched) if i == 0 or tw[i][1] > tw[i - 1][1] + 2 or tw[i][0] < tw[i - 1][0]]
    same = sum(1 for i in lines if i == 0 or mw[i][1] > mw[i - 1][1] + 2 or mw[i][0] < mw[i - 1][0])
    report.append("  lines: %d in Chromium; %d of them start at the same word here" % (len(lines), same))
    for i in lines[:60]:
        report.append("    line at %-12r ours %4d,%4d  Chromium %4d,%4d" % (tw[i][3][:12], mw[i][0], mw[i][1], tw[i][0], tw[i][1]))
    if matched < n:
        report.append("  first different word: ours %r, Chromium %r" % (mw[matched][3], tw[matched][3]))
    for k, (a, b) in enumerate(zip(mp, tp)):
        ok = all(abs(a[j] - b[j]) <= tol for j in range(4))
        report.append("  picture %d: ours %s, Chromium %s%s" % (k + 1, a, b, "" if ok else "  (outside tolerance)"))
    if len(mp) != len(tp):
        report.append("  pictures: %d here, %d in Chromium" % (len(mp), len(tp)))
    return report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--width", type=int, default=640)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "win32"))
    ap.add_argument("--tolerance", type=int, default=4)
    args = ap.parse_args()
    pages = sorted(p for p in os.listdir(os.path.join(HERE, "pages")) if p.endswith(".htm"))
    out = ["Layout of the pages in pages/ at %dpx, ours (under wine) against headless Chromium." % args.width, ""]
    with tempfile.TemporaryDirectory() as tmp:
        for p in pages:
            path = os.path.join(HERE, "pages", p)
            out += compare(p, chromium(path, args.width, tmp), ours(path, args.width, args.build), args.tolerance)
            out.append("")
    text = "\n".join(out)
    print(text)
    with open(os.path.join(HERE, "results.txt"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    sys.exit(main())
