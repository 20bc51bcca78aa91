#!/usr/bin/env python3
"""Compares what a select-all copies in our control with a browser's text.

For every page in pages/ and text-pages/ (pages of text only: breaks,
preformatted text, cells), headless Chromium (Debian's chromium package)
reports document.body.innerText and the text of a selection of the whole
body (Selection.toString, which Chromium serialises with the same text
iterator as a copy to the clipboard); our control, under wine with
the system's fonts, prints what its select-all copies (htmlview_dump.exe
--text of the win32 build). The texts are compared line by line (no-break
spaces read as spaces, line ends as line feeds); the script reports per
page how many lines agree and each difference, and writes text-results.txt
beside itself.

Usage: compare_text.py [--width 640] [--build build/win32]
Needs: chromium, wine, xvfb-run; the win32 build with htmlview_dump.exe.
"""

# Written at the end of text-results.txt: the differences the pages show
# on purpose, and the ones that come from elsewhere than copying.
NOTES = """Differences that remain, and why:
- Chromium's selection text and its innerText differ: innerText asks for an
  empty line at both ends of a paragraph, the selection text only after one
  (so none between a heading and the paragraph under it). We follow innerText: an empty line
  around every paragraph, as on the screen.
- A <br> that ends a block, or the last line end of preformatted text,
  makes no empty line here (none shows on the screen, and Chromium's
  selection text has none); innerText counts it as one more line break.
- A tab in preformatted text copies as the spaces it is shown as (to the
  next column of eight), so that the copy lines up as the page in any
  editor; Chromium copies the tab.
- A floating picture (align=left or right) inside a line: innerText takes
  it for a block and breaks the line there; here, as in Chromium's
  selection text, the line goes on.
- text-pages/copy.htm: Chromium reads the page in quirks mode, where a
  <table> does not end an open <p>, so the table is inside the paragraph
  there (no empty line before the table, one after it); our document tree
  ends the paragraph at the table. That is the tree builder's choice, not
  the copy's.
- No-break spaces copy as spaces, as a browser's copy to the clipboard
  does (innerText and the selection text keep them); the comparison reads
  them as spaces.
"""
import argparse
import difflib
import json
import os
import shutil
import sys
import tempfile

from compare import run_dump, run_probe

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

PROBE = r"""
<script>
window.addEventListener('load', function () {
  var inner = document.body.innerText;
  var sel = window.getSelection();
  sel.selectAllChildren(document.body);
  var copied = sel.toString();
  sel.removeAllRanges();
  var pre = document.createElement('pre');
  pre.id = 'probe-out';
  pre.textContent = JSON.stringify([inner, copied]);
  document.documentElement.appendChild(pre);
});
</script>
"""


def lines_of(text):
    return text.replace("\r\n", "\n").replace("\xa0", " ").split("\n")


def chromium(page, width, tmp):
    """(innerText, selection text) of the page."""
    # Both folders, as pages of one may show pictures of the other.
    root = os.path.join(tmp, "page")
    shutil.rmtree(root, ignore_errors=True)
    for d in ("pages", "text-pages"):
        shutil.copytree(os.path.join(HERE, d), os.path.join(root, d))
    work = os.path.join(root, os.path.basename(os.path.dirname(page)))
    inner, copied = json.loads(run_probe(page, work, PROBE, width, tmp))
    return lines_of(inner), lines_of(copied)


def ours(page, width, build):
    return lines_of(run_dump(page, width, build, "--text"))


def compare(name, what, theirs, mine):
    same = sum(b.size for b in difflib.SequenceMatcher(None, theirs, mine, autojunk=False).get_matching_blocks())
    report = ["%s against %s: %d lines here, %d there, %d of them the same and in the same order%s"
              % (name, what, len(mine), len(theirs), same,
                 "; identical" if theirs == mine else "")]
    if theirs != mine:
        for d in difflib.unified_diff(theirs, mine, "Chromium", "ours", n=1, lineterm=""):
            report.append("    " + d)
    return report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--width", type=int, default=640)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "win32"))
    args = ap.parse_args()
    pages = [os.path.join(d, p) for d in ("pages", "text-pages")
             for p in sorted(os.listdir(os.path.join(HERE, d))) if p.endswith(".htm")]
    out = ["Text of a select-all copy of the pages in pages/ and text-pages/ at %dpx, ours (under wine) against headless"
           " Chromium's document.body.innerText and the text of a selection of the whole body." % args.width, ""]
    with tempfile.TemporaryDirectory() as tmp:
        for p in pages:
            path = os.path.join(HERE, p)
            inner, copied = chromium(path, args.width, tmp)
            mine = ours(path, args.width, args.build)
            out += compare(p, "innerText", inner, mine)
            out += compare(p, "the selection text", copied, mine)
            out.append("")
    text = "\n".join(out) + "\n" + NOTES
    print(text)
    with open(os.path.join(HERE, "text-results.txt"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    sys.exit(main())
