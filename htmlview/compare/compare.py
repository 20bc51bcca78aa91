#!/usr/bin/env python3
"""Compares our layout of pages with headless Chromium's.

Two page sets: pages/, era-typical pages written for this comparison
(results in results.txt), and pages-real/, pages of real documentation as
Debian's documentation packages install them, with their stylesheets and
pictures in their folders (results in results-real.txt; see
pages-real/README.md). Chromium (Debian's chromium package) lays out a copy
of each page with a probe script that reports each word's box and each
picture's box; the page's own scripts do not run there (a content security
policy lets only the probe run), as our viewer runs none. Our control lays
out the page under wine with the same fonts (htmlview_dump.exe of the win32
build). Pictures, and stylesheets where the dump program answers the
control's stylesheet request, are read from the page's folder; with a dump
program that does not, the script puts each linked stylesheet into our copy
of the page as a <style> element in its place, and the results say so.

Pages are read in their charset as a browser finds it: a byte-order mark,
else a <meta> declaration among the first 1024 bytes, else UTF-8 when the
bytes are valid UTF-8 that uses it, else Windows-1252. A word is what a
browser takes for one: text between HTML white space (space, tab, line
feed, form feed, carriage return); a no-break space belongs to the word it
touches and is no word on its own. The two word sequences are aligned
(difflib, words compared without regard to case, with the characters our
Windows-1252 engine cannot show as '?'), so a word only one side has does
not hide the rest. Per page the script reports the share of Chromium's
words that lie within the tolerance here (2*T px across, T px down, T=4),
the largest differences, the lines, and every picture's position
difference (goal: within 2 px).

Usage: compare.py [--set era|real|all] [--width 640] [--build build/win32]
                  [--tolerance 4] [--picture-tolerance 2] [page ...]
Needs: chromium, wine, xvfb-run; the win32 build with htmlview_dump.exe.
A run is a step by hand; the script's own checks (compare_test.py) run
without any of these, as a test of the native builds (tests.cmake).
"""
import argparse
import codecs
import difflib
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

# name: (folder, results file, what the pages are)
SETS = {
    "era": ("pages", "results.txt", "the era-typical pages in pages/"),
    "real": ("pages-real", "results-real.txt", "the real documentation pages in pages-real/"),
}

NONCE = "layout-probe"
# Only the probe's script runs: our viewer runs no script, and a page's
# script may change what is laid out (the Node.js pages show a button).
SCRIPT_POLICY = '<meta http-equiv="Content-Security-Policy" content="script-src \'nonce-%s\'">' % NONCE

PROBE = r"""
<script>
window.addEventListener('load', function () {
  // Limited quirks (the transitional doctypes) reads as standards in compatMode.
  var dt = document.doctype, id = dt ? dt.publicId : '';
  var limited = /^-\/\/W3C\/\/DTD XHTML 1\.0 (Frameset|Transitional)\/\//i.test(id) ||
                (dt && dt.systemId && /^-\/\/W3C\/\/DTD HTML 4\.01 (Frameset|Transitional)\/\//i.test(id));
  var out = ['charset ' + document.characterSet,
             'mode ' + (document.compatMode == 'BackCompat' ? 'quirks' : limited ? 'limited-quirks' : 'standards')];
  // A box that skips its contents while off screen (content-visibility:
  // auto) is measured as a reader sees it once scrolled to: shown, its
  // layout still contained. Until Chromium has drawn such a box it sizes
  // it by its placeholder, at a moment that differs from run to run.
  var all = document.body.querySelectorAll('*'), shown = 0;
  for (var i = 0; i < all.length; i++) {
    if (getComputedStyle(all[i]).contentVisibility != 'auto') continue;
    all[i].style.setProperty('contain', 'layout style paint', 'important');
    all[i].style.setProperty('content-visibility', 'visible', 'important');
    shown++;
  }
  if (shown) out.push('shown ' + shown);
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    var n = walker.currentNode, t = n.nodeValue, re = /[^ \t\n\f\r]+/g, m;
    var p = n.parentNode;
    if (p && (p.nodeName == 'SCRIPT' || p.nodeName == 'STYLE' || p.nodeName == 'TITLE')) continue;
    // Text a reader cannot see (a closed details element's contents):
    // Chromium still gives it boxes in a hidden, empty place.
    if (p && p.checkVisibility && !p.checkVisibility()) continue;
    while ((m = re.exec(t))) {
      // A no-break space is part of a word, not one: the word's box is
      // that of its visible text.
      var a = m.index, b = a + m[0].length;
      while (a < b && t.charCodeAt(a) == 0xA0) a++;
      while (b > a && t.charCodeAt(b - 1) == 0xA0) b--;
      if (a == b) continue;
      var r = document.createRange();
      r.setStart(n, a);
      r.setEnd(n, b);
      var rs = r.getClientRects();
      if (!rs.length) continue;
      out.push('word ' + Math.round(rs[0].left) + ' ' + Math.round(rs[0].top + window.scrollY) + ' ' +
               Math.round(rs[0].height) + ' ' + t.substring(a, b));
    }
  }
  var imgs = document.images;
  for (var i = 0; i < imgs.length; i++) {
    if (!imgs[i].getClientRects().length) continue;
    var r = imgs[i].getBoundingClientRect();
    out.push((imgs[i].naturalWidth ? 'pic ' : 'nopic ') + Math.round(r.left) + ' ' +
             Math.round(r.top + window.scrollY) + ' ' + Math.round(r.width) + ' ' + Math.round(r.height) + ' ' +
             (imgs[i].getAttribute('src') || ''));
  }
  var pre = document.createElement('pre');
  pre.id = 'probe-out';
  pre.textContent = out.join('\n');
  document.documentElement.appendChild(pre);
});
</script>
"""

# --- charsets ---

# Labels as browsers read them: the Latin-1 and ASCII labels mean
# Windows-1252, and a page that declares UTF-16 without a mark is UTF-8.
UTF8_LABELS = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8",
               "utf-16", "utf-16le", "utf-16be", "unicode", "ucs-2", "unicodefffe", "unicodefeff", "csunicode",
               "iso-10646-ucs-2"}
WINDOWS1252_LABELS = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591",
                      "iso_8859-1:1987", "latin1", "l1", "ibm819", "cp819", "csisolatin1", "iso-ir-100",
                      "us-ascii", "ascii", "ansi_x3.4-1968", "iso-8859-1:1987"}

META = re.compile(rb"<meta[\s/]([^>]*)>", re.I)
ATTR = re.compile(r"""([^\s=/>]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?""")
CHARSET_IN_CONTENT = re.compile(r"charset\s*=\s*[\"']?([^\s\"';]+)", re.I)


def attributes(text):
    """The attributes of a tag's text after its name, names in lower case."""
    return {m.group(1).lower(): next((g for g in m.groups()[1:] if g is not None), "")
            for m in ATTR.finditer(text)}


def label_charset(label):
    label = label.strip().lower()
    if label in UTF8_LABELS:
        return "utf-8"
    if label in WINDOWS1252_LABELS:
        return "windows-1252"
    try:
        return codecs.lookup(label).name
    except LookupError:
        return None


def declared_charset(data):
    """The charset a byte-order mark or a <meta> among the first 1024
    bytes declares, or None."""
    for mark, name in ((codecs.BOM_UTF8, "utf-8"), (codecs.BOM_UTF16_LE, "utf-16le"),
                       (codecs.BOM_UTF16_BE, "utf-16be")):
        if data.startswith(mark):
            return name
    head = re.sub(rb"<!--.*?-->", lambda m: b" " * len(m.group(0)), data[:1024], flags=re.S)
    for m in META.finditer(head):
        a = attributes(m.group(1).decode("latin-1"))
        label = a.get("charset")
        if label is None and a.get("http-equiv", "").lower() == "content-type":
            c = CHARSET_IN_CONTENT.search(a.get("content", ""))
            label = c.group(1) if c else None
        if label is not None and label_charset(label):
            return label_charset(label)
    return None


def page_charset(data):
    """The charset a browser reads a local page in."""
    declared = declared_charset(data)
    if declared:
        return declared
    try:
        data.decode("utf-8")
        return "utf-8" if re.search(rb"[\x80-\xff]", data) else "windows-1252"
    except UnicodeDecodeError:
        return "windows-1252"


def codec(charset):
    return {"windows-1252": "cp1252", "utf-16le": "utf-16-le", "utf-16be": "utf-16-be"}.get(charset, charset)


def decode_page(data, charset):
    """The page's text; bytes its charset does not define are kept as
    escapes, so that encode_page gives the same bytes back."""
    return data.decode(codec(charset), "surrogateescape")


def encode_page(text, charset):
    return text.encode(codec(charset), "surrogateescape")


def word_key(word):
    """A word as both sides can spell it: our engine shows a character
    Windows-1252 has no byte for as '?'; case is left out (text-transform
    changes what is shown, not the document's text)."""
    out = []
    for c in word:
        if "\udc80" <= c <= "\udcff":
            c = chr(ord(c) - 0xDC00)
        elif ord(c) > 0xFF:
            try:
                c.encode("cp1252")
            except UnicodeEncodeError:
                c = "?"
        out.append(c)
    return "".join(out).casefold()


# --- Chromium ---

def chromium_command(profile, width, url, *options):
    """Headless Chromium that dumps the DOM of url after its load event."""
    cmd = ["chromium", "--headless", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", *options,
           "--user-data-dir=" + profile, "--window-size=%d,2000" % width, "--dump-dom", url]
    if os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")  # the sandbox cannot start as root
    return cmd


def insert_policy(text):
    """The page's text with SCRIPT_POLICY at the start of its head (after
    <head>, else <html>, else the doctype, so the mode is unchanged)."""
    for pattern in (r"<head\b[^>]*>", r"<html\b[^>]*>", r"<!doctype\b[^>]*>"):
        m = re.search(pattern, text, re.I)
        if m:
            return text[:m.end()] + SCRIPT_POLICY + text[m.end():]
    return SCRIPT_POLICY + text


def probe_copy(data, probe_script):
    """The bytes of a page with the script policy and probe_script (whose
    <script> tag gets the policy's nonce) in its own charset."""
    charset = page_charset(data)
    script = probe_script.replace("<script>", '<script nonce="%s">' % NONCE)
    return encode_page(insert_policy(decode_page(data, charset)) + script, charset)


def run_probe(page, work, probe_script, width, tmp):
    """What probe_script (appended to a copy of page placed in work, a copy
    of the page's folder) leaves in <pre id="probe-out"> in headless Chromium."""
    probe = os.path.join(work, "probe-" + os.path.basename(page))
    with open(page, "rb") as f:
        data = f.read()
    with open(probe, "wb") as f:
        f.write(probe_copy(data, probe_script))
    profile = tempfile.mkdtemp(dir=tmp)
    cmd = chromium_command(profile, width, "file://" + urllib.parse.quote(probe), "--hide-scrollbars")
    dom = subprocess.run(cmd, capture_output=True, timeout=300).stdout.decode("utf-8", "replace")
    m = re.search(r'<pre id="probe-out">(.*?)</pre>', dom, re.S)
    if not m:
        raise RuntimeError("no probe output from chromium for " + page)
    return html.unescape(m.group(1))


def parse(lines):
    """Words (left, top, height, text), pictures (left, top, width, height,
    src, shown) and the other lines' values by their first word."""
    words, pics, info = [], [], {}
    for line in lines:
        parts = line.split(" ", 5)
        if parts[0] == "word" and len(parts) >= 5:
            text = " ".join(parts[4:]).strip("\xa0")
            if text:
                words.append((int(parts[1]), int(parts[2]), int(parts[3]), text))
        elif parts[0] in ("pic", "nopic") and len(parts) >= 5:
            src = parts[5] if len(parts) > 5 else ""
            pics.append((*(int(x) for x in parts[1:5]), src, parts[0] == "pic"))
        elif len(parts) > 1:
            info[parts[0]] = line.split(" ", 1)[1]
    return words, pics, info


def chromium(page, work, width, tmp):
    return parse(run_probe(page, work, PROBE, width, tmp).split("\n"))


# --- our viewer ---

def wine_env():
    # No debugger on a crash: it would wait for ever.
    return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d",
                WINEPREFIX=os.environ.get("WINEPREFIX", os.path.join(ROOT, "build", "compare-wine")))


def ensure_wine_prefix(env):
    """A prefix made as the tests make theirs: windows unmanaged, else wine
    waits for a window manager at every window."""
    prefix = env["WINEPREFIX"]
    if os.path.exists(os.path.join(prefix, "system.reg")):
        return
    os.makedirs(prefix, exist_ok=True)
    subprocess.run(["xvfb-run", "-a", "bash", "-c",
                    'wineboot -i && wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f'
                    ' && wineserver -w'], env=env, capture_output=True, timeout=300)


def run_dump(page, width, build, *options):
    """What htmlview_dump.exe of the win32 build prints for page, under wine."""
    exe = os.path.join(build, "htmlview", "htmlview_dump.exe")
    env = wine_env()
    ensure_wine_prefix(env)
    args = ["Z:" + page.replace("/", "\\"), str(width)] if page else []
    run = subprocess.run(["xvfb-run", "-a", "wine", exe, *args, *options], capture_output=True, timeout=300,
                         env=env)
    if run.returncode != 0:
        raise RuntimeError("htmlview_dump failed for %s: %s" % (page or " ".join(options),
                                                                 run.stderr.decode("utf-8", "replace")[-500:]))
    return run.stdout.decode("cp1252", "surrogateescape")


def dump_features(build):
    """What the dump program offers (--features); an older one offers
    none of the features named there."""
    try:
        out = run_dump(None, 0, build, "--features")
    except RuntimeError:
        return set()
    m = re.search(r"^features:(.*)$", out, re.M)
    return set(m.group(1).split()) if m else set()


def file_of(folder, ref):
    """A reference as a file below folder, as a browser resolves it for a
    page opened from there; None for a URL with a scheme or from the root."""
    path = urllib.parse.unquote(re.split(r"[?#]", ref, maxsplit=1)[0])
    if not path or ":" in path or path.startswith(("/", "\\")):
        return None
    return os.path.normpath(os.path.join(folder, path))


# An @import rule (the sheet it names and its media) or a url().
SHEET_REF = re.compile(r"""@import\s+(?:url\(\s*["']?(?P<iu>[^"')]*)["']?\s*\)|["'](?P<iq>[^"']*)["'])"""
                       r"""\s*(?P<media>[^;]*);|url\(\s*(?P<q>["']?)(?P<u>[^"')]*)(?P=q)\s*\)""", re.I)
MAX_IMPORT_DEPTH = 8


def read_sheet(path, page_dir, page_cs, depth=0):
    """A stylesheet's text with its @import rules replaced by the sheets
    they name and its relative url()s made relative to page_dir; None when
    it cannot be read. Its charset: a byte-order mark, else @charset, else
    the page's."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    declared = re.match(rb'@charset "([^"]*)";', data)
    cs = label_charset(declared.group(1).decode("latin-1")) if declared else None
    if data.startswith(codecs.BOM_UTF8):
        cs = "utf-8"
    text = data.decode(codec(cs or page_cs), "replace").lstrip("\ufeff")
    text = re.sub(r'^@charset "[^"]*";', "", text)
    folder = os.path.dirname(path)

    def ref(m):
        if m.group("u") is None:
            target = file_of(folder, m.group("iu") or m.group("iq") or "")
            inner = read_sheet(target, page_dir, page_cs, depth + 1) if target and depth < MAX_IMPORT_DEPTH else None
            if inner is None:
                return ""
            media = m.group("media").strip()
            return "@media %s {\n%s\n}" % (media, inner) if media else inner
        target = file_of(folder, m.group("u"))
        if target is None:
            return m.group(0)
        return 'url("%s")' % os.path.relpath(target, page_dir).replace(os.sep, "/")

    return SHEET_REF.sub(ref, text)


LINK = re.compile(r"<link\b([^>]*)>", re.I)


def inline_stylesheets(text, page_dir, charset):
    """The page's text with each linked stylesheet as a <style> element in
    its place, and what could not be read."""
    missing = []

    def sheet(m):
        a = attributes(m.group(1))
        rel = a.get("rel", "").lower().split()
        if "stylesheet" not in rel or "alternate" in rel or not a.get("href"):
            return m.group(0)
        target = file_of(page_dir, a["href"])
        css = read_sheet(target, page_dir, charset) if target else None
        if css is None:
            missing.append(a["href"])
            return m.group(0)
        # What the page's charset cannot hold shows as '?' in our engine anyway.
        css = decode_page(css.encode(codec(charset), "replace"), charset)
        media = ' media="%s"' % html.escape(a["media"]) if a.get("media") else ""
        return '<style type="text/css"%s>%s</style>' % (media, css)

    return LINK.sub(sheet, text), missing


def ours(page, width, build, features):
    """Our layout of page; a note when the stylesheets were put into it."""
    notes = []
    if "stylesheets" not in features:
        with open(page, "rb") as f:
            data = f.read()
        charset = page_charset(data)
        text, missing = inline_stylesheets(decode_page(data, charset), os.path.dirname(page), charset)
        if text != decode_page(data, charset):
            notes.append("linked stylesheets put into our copy of the page as <style> elements "
                         "(the dump program does not answer the stylesheet request)")
            page = os.path.join(os.path.dirname(page), "ours-" + os.path.basename(page))
            with open(page, "wb") as f:
                f.write(encode_page(text, charset))
        if missing:
            notes.append("stylesheets not found: " + ", ".join(missing))
    words, pics, _ = parse(run_dump(page, width, build).replace("\r", "").split("\n"))
    return words, pics, notes


# --- comparison ---

def pct(n, d):
    return "%.1f %%" % (100.0 * n / d) if d else "-"


def compare_words(tw, mw, tol):
    """The report lines on two word lists, how many of Chromium's words
    lie within the tolerance here, and the aligned pairs of indexes."""
    sm = difflib.SequenceMatcher(None, [word_key(w[3]) for w in tw], [word_key(w[3]) for w in mw],
                                 autojunk=False)
    pairs = [(b.a + k, b.b + k) for b in sm.get_matching_blocks() for k in range(b.size)]
    near = [(i, j) for i, j in pairs if abs(tw[i][0] - mw[j][0]) <= 2 * tol and abs(tw[i][1] - mw[j][1]) <= tol]
    report = []
    if pairs:
        i, j = max(pairs, key=lambda p: (abs(tw[p[0]][1] - mw[p[1]][1]), abs(tw[p[0]][0] - mw[p[1]][0])))
        report.append("  largest difference at %r: ours (%d,%d), Chromium (%d,%d)"
                      % (mw[j][3], mw[j][0], mw[j][1], tw[i][0], tw[i][1]))
    gaps = [op for op in sm.get_opcodes() if op[0] != "equal"]
    if gaps:
        report.append("  not aligned: %d of Chromium's words, %d of ours, in %d places"
                      % (len(tw) - len(pairs), len(mw) - len(pairs), len(gaps)))
        for _, a0, a1, b0, b1 in gaps[:8]:
            report.append("    Chromium %-40s ours %s" % (words_text(tw[a0:a1]), words_text(mw[b0:b1])))
    # Lines: a word that starts a new line in Chromium's layout.
    starts = [k for k in range(len(pairs))
              if k == 0 or tw[pairs[k][0]][1] > tw[pairs[k - 1][0]][1] + 2
              or tw[pairs[k][0]][0] < tw[pairs[k - 1][0]][0]]
    same = [k for k in starts if k == 0 or mw[pairs[k][1]][1] > mw[pairs[k - 1][1]][1] + 2
            or mw[pairs[k][1]][0] < mw[pairs[k - 1][1]][0]]
    report.append("  lines: %d in Chromium; %d of them start at the same word here" % (len(starts), len(same)))
    shown = starts
    if len(starts) > 60:
        close = set(near)
        shown = [k for k in starts if pairs[k] not in close][:40]
        report.append("  the first %d lines that start outside the tolerance:" % len(shown))
    for k in shown:
        i, j = pairs[k]
        report.append("    line at %-12r ours %4d,%4d  Chromium %4d,%4d" % (tw[i][3][:12], mw[j][0], mw[j][1],
                                                                           tw[i][0], tw[i][1]))
    return report, len(near), pairs


def words_text(ws):
    text = " ".join(w[3] for w in ws)
    return repr(text if len(text) <= 38 else text[:35] + "...")


def compare_pictures(tp, mp, ptol):
    """The report lines on two picture lists, how many lie within the
    tolerance and how many were compared; a picture whose file Chromium
    cannot load either is reported, not counted."""
    report = []
    missing = [p for p in tp if not p[5]]
    tp = [p for p in tp if p[5]]
    sm = difflib.SequenceMatcher(None, [p[4] for p in tp], [p[4] for p in mp], autojunk=False)
    pairs = {b.a + k: b.b + k for b in sm.get_matching_blocks() for k in range(b.size)}
    within = 0
    for i, t in enumerate(tp):
        if i not in pairs:
            report.append("  picture %d %r: Chromium (%d, %d, %d, %d), not shown here" % (i + 1, t[4], *t[:4]))
            continue
        m = mp[pairs[i]]
        dx, dy = m[0] - t[0], m[1] - t[1]
        ok = abs(dx) <= ptol and abs(dy) <= ptol
        within += ok
        size = "" if m[2:4] == t[2:4] else ", size %dx%d here" % (m[2], m[3])
        report.append("  picture %d %r: ours (%d, %d, %d, %d), Chromium (%d, %d, %d, %d): %+d across, %+d down%s%s"
                      % (i + 1, t[4], *m[:4], *t[:4], dx, dy, size, "" if ok else "  (outside %dpx)" % ptol))
    for j in sorted(set(range(len(mp))) - set(pairs.values())):
        report.append("  picture %r: here (%d, %d, %d, %d), not in Chromium" % (mp[j][4], *mp[j][:4]))
    for t in missing:
        report.append("  picture %r: its file is missing (Chromium shows it as missing at %d, %d)" % (t[4], t[0], t[1]))
    return report, within, len(tp)


def same_charset(a, b):
    try:
        return codecs.lookup(codec(a.lower())).name == codecs.lookup(codec(b.lower())).name
    except LookupError:
        return False


def compare(name, theirs, mine, tol, ptol, charset):
    """The report on one page (read by this script in charset) and its
    figures (words within, Chromium's words, pictures within, pictures
    compared)."""
    tw, tp, info = theirs
    mw, mp, notes = mine
    words, within, pairs = compare_words(tw, mw, tol)
    pics, pwithin, pcount = compare_pictures(tp, mp, ptol)
    report = ["%s: %d words here, %d in Chromium, %d aligned; %d of Chromium's words (%s) within %dpx across "
              "and %dpx down" % (name, len(mw), len(tw), len(pairs), within, pct(within, len(tw)), 2 * tol, tol)]
    report.append("  Chromium read it as %s, in %s mode" % (info.get("charset", "?"), info.get("mode", "?")))
    if not same_charset(info.get("charset", "?"), charset):
        report.append("  this script read it as %s" % charset)
    if info.get("shown"):
        report.append("  %s boxes with content-visibility: auto measured in Chromium as shown once scrolled to"
                      % info["shown"])
    report += ["  " + n for n in notes] + words
    if pcount:
        report.append("  pictures: %d of %d within %dpx" % (pwithin, pcount, ptol))
    report += pics
    return report, (within, len(tw), pwithin, pcount)


def set_pages(folder):
    """The pages of a set, below its folder: *.htm and *.html."""
    found = []
    for d, dirs, files in os.walk(folder):
        dirs.sort()
        found += [os.path.join(d, f) for f in sorted(files) if f.lower().endswith((".htm", ".html"))]
    return found


def run_set(name, pages, args, features, tmp):
    folder, results, what = SETS[name]
    base = os.path.join(HERE, folder)
    # One copy of the whole set: pages refer to pictures and sheets in
    # folders beside and above their own.
    work = os.path.join(tmp, name)
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(base, work)
    out = ["Layout of %s at %dpx, ours (under wine) against headless Chromium." % (what, args.width), ""]
    total = [0, 0, 0, 0]
    for page in pages:
        rel = os.path.relpath(page, base)
        copy = os.path.join(work, rel)
        theirs = chromium(copy, os.path.dirname(copy), args.width, tmp)
        with open(copy, "rb") as f:
            charset = page_charset(f.read())
        report, figures = compare(rel, theirs, ours(copy, args.width, args.build, features), args.tolerance,
                                  args.picture_tolerance, charset)
        out += report + [""]
        total = [t + f for t, f in zip(total, figures)]
    out.append("All pages: %d of Chromium's %d words (%s) within %dpx across and %dpx down; pictures: %d of %d "
               "within %dpx" % (total[0], total[1], pct(total[0], total[1]), 2 * args.tolerance, args.tolerance,
                                total[2], total[3], args.picture_tolerance))
    text = "\n".join(out) + "\n"
    print(text)
    if len(pages) == len(set_pages(base)):
        with open(os.path.join(HERE, results), "w", encoding="utf-8") as f:
            f.write(text)


def main():
    ap = argparse.ArgumentParser(description="Compares our layout of pages with headless Chromium's.")
    ap.add_argument("--set", choices=("era", "real", "all"), default="all")
    ap.add_argument("--width", type=int, default=640)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "win32"))
    ap.add_argument("--tolerance", type=int, default=4, help="px down (twice as much across)")
    ap.add_argument("--picture-tolerance", type=int, default=2)
    ap.add_argument("pages", nargs="*", help="pages of the set to compare (default: all; the results file is "
                                             "written only for all)")
    args = ap.parse_args()
    features = dump_features(args.build)
    names = ("era", "real") if args.set == "all" else (args.set,)
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            base = os.path.join(HERE, SETS[name][0])
            pages = set_pages(base)
            if args.pages:
                pages = [p for p in pages if os.path.relpath(p, base) in args.pages]
            if pages:
                run_set(name, pages, args, features, tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
