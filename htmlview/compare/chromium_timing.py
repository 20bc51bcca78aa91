#!/usr/bin/env python3
"""Times headless Chromium's parse + layout of the benchmark's pages.

The pages come from the native benchmark program (htmlview_bench
--write-pages=DIR); each is set as the body of an empty document and laid
out (offsetHeight forces the layout) at 640px, repeatedly, and the median
is printed, for comparison with the ParseAndLayout benchmark.

Usage: chromium_timing.py [--bench build/native/htmlview/htmlview_bench]
"""
import argparse
import json
import os
import re
import subprocess
import tempfile

from compare import chromium_command, codec, page_charset

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

TIMER = """<html><body><script>
var page = %s;
var body = page.replace(/^[\\s\\S]*?<body[^>]*>/i, '').replace(/<\\/body>[\\s\\S]*$/i, '');
var times = [];
for (var i = 0; i < %d; i++) {
  document.body.innerHTML = '';
  document.body.offsetHeight;
  var t0 = performance.now();
  document.body.innerHTML = body;
  document.body.offsetHeight;
  times.push(performance.now() - t0);
}
times.sort(function (a, b) { return a - b; });
var pre = document.createElement('pre');
pre.id = 'timing';
pre.textContent = times[times.length >> 1].toFixed(2) + ' ' + times[0].toFixed(2);
document.documentElement.appendChild(pre);
</script></body></html>"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "native", "htmlview", "htmlview_bench"))
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.bench, "--write-pages=" + tmp], check=True)
        for name, runs in (("page20k.htm", 30), ("page500k.htm", 5)):
            with open(os.path.join(tmp, name), "rb") as f:
                data = f.read()
            page = data.decode(codec(page_charset(data)), "replace")
            timer = os.path.join(tmp, "time-" + name)
            with open(timer, "w") as f:
                f.write(TIMER % (json.dumps(page), runs))
            cmd = chromium_command(tempfile.mkdtemp(dir=tmp), 640, "file://" + timer)
            dom = subprocess.run(cmd, capture_output=True, timeout=300).stdout.decode("utf-8", "replace")
            m = re.search(r'<pre id="timing">([^<]*)</pre>', dom)
            median, best = m.group(1).split() if m else ("?", "?")
            print("%s: Chromium parse+layout median %s ms, best %s ms (%d runs)" % (name, median, best, runs))


if __name__ == "__main__":
    main()
