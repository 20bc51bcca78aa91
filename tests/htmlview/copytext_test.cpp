// The copy text of a selection, through the control over the test host:
// what a browser's copy puts between words, and every word of a page
// copied once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "tests/htmlview/random_pages.h"
#include "tests/htmlview/viewer_fixture.h"

namespace {

using Fixture = THtViewerFixture;

// Copied text reads as a browser's: the expected texts are Chromium's
// document.body.innerText for the same pages (line feeds there), except
// where marked, which are its copy of a select-all.
TEST(HtmlCopyText, CopyReadsLikeABrowser) {
    struct Case {
        const char* page;
        const char* copied;
    } cases[] = {
        {"<h1>Head</h1><p>one two<p>three", "Head\n\none two\n\nthree"},
        {"<div>x</div><div>y</div><p>z", "x\ny\n\nz"},
        {"text<div>block</div>more", "text\nblock\nmore"},
        {"<dl><dt>T<dd>D</dl><blockquote>q</blockquote>", "T\nD\nq"},
        {"<ul><li>one<li>two two<ul><li>in</ul></ul><ol><li>three</ol>", "one\ntwo two\nin\nthree"},
        {"<table><tr><th>A<th>B<tr><td>1<td><td>3</table>after", "A\tB\n1\t\t3\nafter"},
        {"<table><caption>Cap</caption><tr><td>a</table>", "Cap\na"},
        {"<table><thead><tr><td>h</thead><tbody><tr><td>a<td>b</tbody><tr><td>c</table>x",
         "h\na\tb\nc\nx"},
        {"<table><tr><td>n<td><table><tr><td>a<td>b<tr><td>c</table><td>z</table>",
         "n\t\na\tb\nc\n\tz"},
        {"<table><tr><td><p>a</td><td>b</td></tr></table>", "a\n\n\tb"},
        {"<p>a<br>b<br><br>c", "a\nb\n\nc"},
        {"<p>one <br> two", "one\ntwo"},
        {"<p>t<pre>  p\n\n q</pre>u", "t\n\n  p\n\n q\nu"},
        {"a<b>b</b>c d<i> e</i>", "abc d e"},
        {"a<span style='display:none'>x</span>b", "ab"},
        {"<p>a <img src=x.gif> b<img src=x.gif>c", "a  bc"},
        // A floating picture keeps no space (its copy; innerText makes it a block).
        {"<p>c <img src=x.gif> <img src=x.gif align=left> d", "c  d"},
        {"<p>a<img src=x.gif><br><img src=x.gif>b", "a\nb"},
        {"<p>a&nbsp;b", "a b"}, // innerText keeps the no-break space; a copy has a space
        // A wrapped paragraph is one line (the client is 35 characters wide).
        {"<p>the words of this paragraph do not fit on one line of the window",
         "the words of this paragraph do not fit on one line of the window"},
        // A <br> that ends a block makes no empty line (innerText has one more).
        {"<p>a<br></p><p>b", "a\n\nb"},
        {"<p>a<br><br></p><p>b", "a\n\n\nb"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.v.LoadFromString(c.page);
        f.v.SelectAll();
        std::string want;
        for (const char* p = c.copied; *p; ++p)
            want += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
        EXPECT_EQ(f.v.SelText(), want) << c.page;
    }
    // Part of a table: from inside one cell into the next row.
    Fixture f;
    f.v.LoadFromString(
        "<table cellspacing=0 cellpadding=0><tr><td>alpha<td>beta<tr><td>gamma<td>delta</table>");
    f.v.MouseDown(8 + 2 * 8 + 1, 12, false);
    f.v.MouseMove(8 + 2 * 8 + 1, 12 + 16);
    f.v.MouseUp(8 + 2 * 8 + 1, 12 + 16);
    EXPECT_EQ(f.v.SelText(), "pha\tbeta\r\nga");
}

// Copied text keeps the blank lines and the indents of a plain-text page
// (and the empty lines that breaks make in HTML).
TEST(HtmlCopyText, CopyKeepsBlankLinesAndIndents) {
    struct Case {
        const char* text;
        const char* copied;
    } cases[] = {
        {"one\r\n\r\n\r\n    four\r\n\tfive six", "one\r\n\r\n\r\n    four\r\n        five six"},
        {"\n\n  lead\nx  y\n", "  lead\r\nx  y"},
        {"<p>a<br><br>b<br>c", "a\r\n\r\nb\r\nc"},
        {"<pre>  p\n\n q</pre>", "  p\r\n\r\n q"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.v.LoadFromString(c.text);
        f.v.SelectAll();
        EXPECT_EQ(f.v.SelText(), c.copied) << c.text;
    }
    // Indented lines are shown indented.
    Fixture f;
    f.v.LoadFromString("a\r\n  b");
    f.v.Paint();
    ASSERT_EQ(f.host.Texts.size(), 2u);
    EXPECT_EQ(f.host.Texts[1].Text, "  b");
    EXPECT_EQ(f.host.Texts[1].X, 8);
}

// Whatever the page, a select-all copy holds each word of its body once,
// at any width.
TEST(HtmlCopyText, CopyOfAllHoldsEveryWordOnce) {
    TRandomPages pages(3);
    int failures = 0;
    for (int t = 0; t < 2000 && failures < 5; ++t) {
        Fixture f;
        TRandomPages::TPage page = pages.Page();
        f.v.SetClientSize(40 + static_cast<int>(pages.Next(400)), 200);
        f.v.LoadFromString(page.Html);
        f.v.SelectAll();
        std::string text = f.v.SelText();
        std::vector<int> seen(static_cast<size_t>(page.Words));
        TRandomPages::CountWords(text, seen);
        std::string miscounted = TRandomPages::Miscounted(seen);
        if (!miscounted.empty()) {
            ++failures;
            ADD_FAILURE() << miscounted << " in the copy of " << page.Html << "\n" << text;
        }
    }
}

} // namespace
