#!/usr/bin/env python3
"""Tests of compare.py: charsets, the word rule, the alignment, pictures,
stylesheets put into our copy, the page sets against the committed
results, and, when asked for, one page through headless Chromium and
through our dump program under wine.

Usage: python3 -m unittest compare_test           (in this folder)
       COMPARE_BROWSER=1 python3 -m unittest compare_test
         also runs the checks that start chromium and wine (they need
         chromium, wine, xvfb-run and HTMLVIEW_BUILD, build/win32 by
         default, with htmlview_dump.exe); the test command leaves them out
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

# The browser and wine are slow and not every test machine has them: they
# run only when asked for.
BROWSER = os.environ.get("COMPARE_BROWSER") == "1"
BUILD = os.environ.get("HTMLVIEW_BUILD", os.path.join(compare.ROOT, "build", "win32"))
DUMP = os.path.join(BUILD, "htmlview", "htmlview_dump.exe")

# A page of both kinds of word: "Árvíztűrő" has a letter Windows-1252
# lacks (and UTF-8 bytes that Windows-1252 does not define), no-break
# spaces join two words, stand alone and indent one. The script would add
# words if it ran; the missing picture's alt text is no word.
PAGE = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title>"
        "<script>document.write('<p>scripted</p>')</script></head><body>"
        "<p>Árvíztűrő tükörfúrógép\u00a0joined \u00a0 alone\u00a0 \u00a0\u00a0indent</p>"
        "<p><img src=\"gone.png\" alt=\"no such picture\"> <img src=\"sub%20dir/p.bmp?v=1\"> after</p>"
        "</body></html>").encode("utf-8")
WORDS = ["Árvíztűrő", "tükörfúrógép\u00a0joined", "alone", "indent", "after"]


def word(text, x=0, y=0):
    return (x, y, 18, text)


class Charsets(unittest.TestCase):
    def test_charset_as_a_browser_finds_it(self):
        cases = [
            (b"\xef\xbb\xbf<p>caf\xc3\xa9", "utf-8"),
            (b"\xff\xfe<\x00p\x00>\x00", "utf-16le"),
            (b"\xfe\xff\x00<\x00p\x00>", "utf-16be"),
            (b'<meta charset="UTF-8"><p>x', "utf-8"),
            (b"<meta charset=utf8><p>x", "utf-8"),
            (b'<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1"><p>\xe9', "windows-1252"),
            (b"<META HTTP-EQUIV=content-type CONTENT='text/html;charset=us-ascii'>", "windows-1252"),
            (b'<meta charset="utf-16"><p>x', "utf-8"),  # no mark: read as UTF-8
            (b'<!-- <meta charset="utf-8"> --><p>\xe9', "windows-1252"),
            (b"<p>" + b" " * 1024 + b'<meta charset="utf-8">\xe9', "windows-1252"),  # past the prescan
            (b"<p>caf\xc3\xa9", "utf-8"),  # undeclared, valid UTF-8 that uses it
            (b"<p>caf\xe9", "windows-1252"),
            (b"<p>plain", "windows-1252"),
        ]
        for data, charset in cases:
            with self.subTest(data=data[:40]):
                self.assertEqual(compare.page_charset(data), charset)

    def test_probe_copy_keeps_the_page_bytes(self):
        # A UTF-8 page (and a stray byte no charset defines) reaches Chromium
        # as it was, the policy after <head> and the probe after the page.
        data = PAGE.replace(b"<title>", b"\x81<title>")
        copy = compare.probe_copy(data, "<script>probe()</script>")
        head = data.index(b"<head>") + len(b"<head>")
        self.assertTrue(copy.startswith(data[:head] + compare.SCRIPT_POLICY.encode()))
        self.assertTrue(copy.endswith(data[head:] + b'<script nonce="%s">probe()</script>' % compare.NONCE.encode()))

    def test_policy_never_goes_before_the_doctype(self):
        for text, before in [("<!DOCTYPE html><p>x", "<!DOCTYPE html>"),
                             ("<!DOCTYPE html><html lang=en><p>x", "<!DOCTYPE html><html lang=en>"),
                             ("<html><HEAD profile=x><title>", "<html><HEAD profile=x>"),
                             ("<p>x", "")]:
            with self.subTest(text=text):
                self.assertTrue(compare.insert_policy(text).startswith(before + compare.SCRIPT_POLICY))


class Words(unittest.TestCase):
    def test_no_break_spaces_make_no_word(self):
        words, _, _ = compare.parse(["word 8 8 18 \xa0", "word 20 8 18 \xa0a\xa0b\xa0", "word 40 8 18 c"])
        self.assertEqual([w[3] for w in words], ["a\xa0b", "c"])

    def test_keys_as_both_sides_spell_them(self):
        # Our engine shows what Windows-1252 lacks as '?'; case is no
        # difference (text-transform); a byte read back from our output
        # that Windows-1252 leaves undefined is that byte.
        self.assertEqual(compare.word_key("Árvíztűrő"), compare.word_key("árvízt?r?"))
        self.assertEqual(compare.word_key("→"), "?")
        self.assertEqual(compare.word_key("\u2014x"), "\u2014x")  # a dash Windows-1252 has
        self.assertEqual(compare.word_key(b"\x81".decode("cp1252", "surrogateescape")), "\x81")

    def test_one_extra_word_does_not_hide_the_rest(self):
        theirs = [word(t, 10 * k) for k, t in enumerate("one two three four five".split())]
        mine = theirs[:1] + [word("extra")] + theirs[1:3] + [word("four", 40 + 9, 5)] + theirs[4:]
        report, within, pairs = compare.compare_words(theirs, mine, 4)
        self.assertEqual(len(pairs), 5)
        self.assertEqual(within, 4)  # 'four' is 9 across and 5 down
        self.assertIn("not aligned: 0 of Chromium's words, 1 of ours, in 1 places", "\n".join(report))
        # And a word only Chromium has.
        _, within, pairs = compare.compare_words(theirs, theirs[:2] + theirs[3:], 4)
        self.assertEqual((within, len(pairs)), (4, 4))


class Pictures(unittest.TestCase):
    def test_pictures_by_source(self):
        theirs = [(8, 8, 20, 20, "a.png", True), (40, 8, 20, 20, "b.png", True), (70, 8, 16, 16, "gone.png", False),
                  (90, 8, 20, 20, "a.png", True)]
        mine = [(8, 8, 20, 20, "a.png", True), (43, 8, 20, 20, "b.png", True), (91, 10, 20, 20, "a.png", True),
                (5, 5, 1, 1, "only.png", True)]
        report, within, count = compare.compare_pictures(theirs, mine, 2)
        self.assertEqual((within, count), (2, 3))  # b.png is 3 across; the missing one is not counted
        text = "\n".join(report)
        self.assertIn("'b.png': ours (43, 8, 20, 20), Chromium (40, 8, 20, 20): +3 across, +0 down  (outside 2px)",
                      text)
        self.assertIn("'gone.png': its file is missing", text)
        self.assertIn("'only.png': here (5, 5, 1, 1), not in Chromium", text)


class StyleSheets(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        os.makedirs(os.path.join(self.dir, "css"))
        os.makedirs(os.path.join(self.dir, "pages"))
        self.write("css/main.css", b'@charset "utf-8";\n@import url("more.css") print;\n'
                                   b"p { background: url(../img/dot.png) }\nb:after { content: '\xe2\x86\x92' }")
        self.write("css/more.css", b"h1 { background-image: url('h1.png') } a { background: url(http://x/y.png) }")

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def test_linked_sheets_in_place(self):
        page = ('<head><LINK REL="stylesheet" href="../css/main.css?v=2" media=screen>'
                '<link rel="alternate stylesheet" href="../css/more.css">'
                '<link rel=stylesheet href="../css/none.css"><link rel=icon href=x.ico></head>')
        text, missing = compare.inline_stylesheets(page, os.path.join(self.dir, "pages"), "windows-1252")
        self.assertEqual(missing, ["../css/none.css"])
        self.assertEqual(text, '<head><style type="text/css" media="screen">\n'
                               '@media print {\nh1 { background-image: url("../css/h1.png") }'
                               ' a { background: url(http://x/y.png) }\n}\n'
                               'p { background: url("../img/dot.png") }\nb:after { content: \'?\' }</style>'
                               '<link rel="alternate stylesheet" href="../css/more.css">'
                               '<link rel=stylesheet href="../css/none.css"><link rel=icon href=x.ico></head>')

    def test_an_import_loop_ends(self):
        self.write("css/loop.css", b"@import 'loop.css'; i { color: red }")
        text, _ = compare.inline_stylesheets('<link rel=stylesheet href="css/loop.css">', self.dir, "utf-8")
        self.assertEqual(text.count("i { color: red }"), compare.MAX_IMPORT_DEPTH + 1)


class OurSide(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.page = os.path.join(self.dir, "page.html")
        with open(self.page, "wb") as f:
            f.write(b'<head><link rel=stylesheet href="s.css"></head><p>caf\xe9')
        with open(os.path.join(self.dir, "s.css"), "wb") as f:
            f.write(b"p { margin: 0 }")
        self.seen = []

    def fake_dump(self, page, width, build, *options):
        with open(page, "rb") as f:
            self.seen.append((page, f.read()))
        return "word 8 8 18 caf\xe9\r\npic 1 2 3 4 a.png\r\n"

    def test_sheets_inlined_only_when_the_dump_program_does_not_serve_them(self):
        with mock.patch.object(compare, "run_dump", self.fake_dump):
            served = compare.ours(self.page, 640, "build", {"stylesheets", "picture-sources"})
            inlined = compare.ours(self.page, 640, "build", {"picture-sources"})
        self.assertEqual(served, ([(8, 8, 18, "caf\xe9")], [(1, 2, 3, 4, "a.png", True)], []))
        self.assertEqual(self.seen[0], (self.page, b'<head><link rel=stylesheet href="s.css"></head><p>caf\xe9'))
        self.assertEqual(inlined[:2], served[:2])
        self.assertIn("put into our copy", inlined[2][0])
        self.assertNotEqual(self.seen[1][0], self.page)  # a copy beside it: the page itself is left alone
        self.assertEqual(self.seen[1][1], b'<head><style type="text/css">p { margin: 0 }</style></head><p>caf\xe9')

    def test_no_sandbox_only_as_root(self):
        for uid, flag in [(0, True), (1000, False)]:
            with self.subTest(uid=uid), mock.patch.object(compare.os, "geteuid", return_value=uid):
                cmd = compare.chromium_command("/tmp/p", 640, "file:///x.html")
                self.assertEqual("--no-sandbox" in cmd, flag)
                self.assertEqual((cmd[0], cmd[-2:]), ("chromium", ["--dump-dom", "file:///x.html"]))


RESULT_PAGE = re.compile(r"^(\S[^\n]*?): \d+ words here[^\n]*\n  Chromium read it as (\S+), in", re.M)


class PageSets(unittest.TestCase):
    """The page sets against the committed results of the last run."""

    def test_every_page_has_results_and_is_read_in_chromiums_charset(self):
        for name, (folder, results, _) in compare.SETS.items():
            base = os.path.join(compare.HERE, folder)
            with open(os.path.join(compare.HERE, results), encoding="utf-8") as f:
                recorded = dict(RESULT_PAGE.findall(f.read()))
            pages = [os.path.relpath(p, base) for p in compare.set_pages(base)]
            self.assertEqual(sorted(recorded), sorted(pages), results)
            for page in pages:
                with self.subTest(page=page), open(os.path.join(base, page), "rb") as f:
                    charset = compare.page_charset(f.read())
                    self.assertTrue(compare.same_charset(charset, recorded[page]), (charset, recorded[page]))

    def test_the_real_pages_have_their_stylesheets(self):
        base = os.path.join(compare.HERE, "pages-real")
        linked = 0
        for page in compare.set_pages(base):
            with self.subTest(page=os.path.relpath(page, base)), open(page, "rb") as f:
                data = f.read()
                charset = compare.page_charset(data)
                text, missing = compare.inline_stylesheets(compare.decode_page(data, charset),
                                                           os.path.dirname(page), charset)
                self.assertEqual(missing, [])
                linked += text.count('<style type="text/css"') - compare.decode_page(data, charset).count(
                    '<style type="text/css"')
        self.assertGreaterEqual(linked, 7)  # Valgrind's one sheet on 3 pages, Node.js's two on 3


@unittest.skipUnless(BROWSER and shutil.which("chromium"), "COMPARE_BROWSER=1 and chromium")
class InChromium(unittest.TestCase):
    """The probe against the browser itself."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        os.makedirs(os.path.join(cls.tmp, "sub dir"))
        with open(os.path.join(cls.tmp, "page.html"), "wb") as f:
            f.write(PAGE)
        # A 2x1 24-bit picture.
        bmp = (b"BM" + (62).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") + (40).to_bytes(4, "little")
               + (2).to_bytes(4, "little") + (1).to_bytes(4, "little") + b"\x01\x00\x18\x00" + bytes(4)
               + (8).to_bytes(4, "little") + bytes(16) + b"\x00\x00\xff\x00\xff\x00\x00\x00")
        with open(os.path.join(cls.tmp, "sub dir", "p.bmp"), "wb") as f:
            f.write(bmp)
        cls.theirs = compare.chromium(os.path.join(cls.tmp, "page.html"), cls.tmp, 640, cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_words_and_pictures(self):
        words, pics, info = self.theirs
        self.assertEqual(info, {"charset": "UTF-8", "mode": "standards"})
        self.assertEqual([w[3] for w in words], WORDS)  # and no 'scripted': the page's script did not run
        self.assertEqual([(p[4], p[5]) for p in pics], [("gone.png", False), ("sub%20dir/p.bmp?v=1", True)])

    @unittest.skipUnless(os.path.exists(DUMP) and shutil.which("wine"), "needs wine and the win32 dump program")
    def test_ours_reads_the_same_words_and_pictures(self):
        words, pics, notes = compare.ours(os.path.join(self.tmp, "page.html"), 640, BUILD, {"stylesheets"})
        self.assertEqual([compare.word_key(w[3]) for w in words], [compare.word_key(w) for w in WORDS])
        self.assertEqual([p[4] for p in pics], ["sub%20dir/p.bmp?v=1"])
        report, _ = compare.compare("page.html", self.theirs, (words, pics, notes), 4, 2, "utf-8")
        self.assertIn("5 words here, 5 in Chromium, 5 aligned", report[0])

    @unittest.skipUnless(os.path.exists(DUMP) and shutil.which("wine"), "needs wine and the win32 dump program")
    def test_dump_features(self):
        out = subprocess.run(["xvfb-run", "-a", "wine", DUMP, "--features"], capture_output=True,
                             env=compare.wine_env(), timeout=300).stdout.decode()
        self.assertRegex(out, r"^features: trimmed-words picture-sources( stylesheets)?\r?\n")


if __name__ == "__main__":
    unittest.main()
