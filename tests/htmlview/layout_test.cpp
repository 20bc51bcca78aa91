// Layout positions through the test host: 16px text advances 8px a byte
// with a 12px ascent and 4px descent, so a line of body text is 16px high.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "htmlview/docview.h"
#include "htmlview/layout.h"
#include "htmlview/testhost.h"
#include "tests/htmlview/random_pages.h"

namespace {

struct Laid {
    THtDocument Doc;
    THtStyledDocument Styles;
    THtDisplayList List;
};

Laid Layout(const std::string& html, int width, THtTestHost& host, const THtPictureFn& pics = {}) {
    Laid l;
    l.Doc = BuildDocument(html, {});
    l.Styles = ComputeStyles(l.Doc, THtStyleDefaults());
    THtPictureFn none = [](const std::string&) { return THtPictureInfo(); };
    l.List = LayoutDocument(l.Doc, l.Styles, host, pics ? pics : none, width);
    return l;
}

const THtItem* Text(const THtDisplayList& list, const std::string& text, int nth = 0) {
    for (const auto& it : list.Items)
        if (it.Type == THtItem::ikText && it.Text == text && nth-- == 0) return &it;
    return nullptr;
}

struct Pos {
    const char* text;
    int left, top;
};

TEST(HtmlLayout, TextPositions) {
    struct Case {
        const char* html;
        int width;
        std::vector<Pos> expect;
    } cases[] = {
        // The first block's top margin goes at the top of the page.
        {"<p>Hello world", 400, {{"Hello", 8, 8}, {"world", 56, 8}}},
        {"text", 400, {{"text", 8, 8}}},
        // 84px of room: the third word wraps.
        {"aaaa bbbb cccc", 100, {{"aaaa", 8, 8}, {"bbbb", 48, 8}, {"cccc", 8, 24}}},
        // Spaces collapse across elements; no break inside "bo<b>ld</b>".
        {"a  <b> b</b>\n\n c", 400, {{"a", 8, 8}, {"b", 24, 8}, {"c", 41, 8}}},
        {"x<b>bo</b>ld yy", 60, {{"x", 8, 8}, {"bo", 16, 8}, {"ld", 34, 8}, {"yy", 8, 24}}},
        // Sibling margins collapse to the larger one.
        {"<p>a</p><p>b</p>", 400, {{"a", 8, 8}, {"b", 8, 40}}},
        {"x<p>a</p><p>b</p>", 400, {{"a", 8, 40}, {"b", 8, 72}}},
        {"<h1>T</h1><p>x", 400, {{"T", 8, 8}, {"x", 8, 61}}},
        {"<center>ab</center>", 200, {{"ab", 92, 8}}},
        {"<p align=right>ab", 200, {{"ab", 176, 8}}},
        {"<div style='text-align:center'>ab</div>", 200, {{"ab", 92, 8}}},
        {"a<br>b<br><br>c", 400, {{"a", 8, 8}, {"b", 8, 24}, {"c", 8, 56}}},
        {"<blockquote>q</blockquote>", 400, {{"q", 48, 8}}},
        {"<ul><li>a<li>b</ul>", 400, {{"a", 48, 8}, {"b", 48, 24}}},
        {"<ol start=9><li>a<li value=3>b<li>c</ol>",
         400,
         {{"9.", 24, 8}, {"3.", 24, 24}, {"4.", 24, 40}}},
        // A number ends a space of its own font short of the text (bold: 9px).
        {"<ol style='font-weight:bold'><li>a</ol>", 400, {{"1.", 21, 8}}},
        {"<dl><dt>t<dd>d</dl>", 400, {{"t", 8, 8}, {"d", 48, 24}}},
        {"<pre>\na  b\n\tc</pre>", 400, {{"a  b", 8, 8}, {"        c", 8, 21}}},
        {"<h1 style='margin:0'>x</h1>y", 400, {{"x", 8, 8}, {"y", 8, 40}}},
        {"<p style='margin-left:20px'>m", 400, {{"m", 28, 8}}},
        {"x<div style='background:yellow'><p>in</p></div>after",
         400,
         {{"in", 8, 40}, {"after", 8, 72}}},
        {"<p>a<hr><p>b", 400, {{"a", 8, 8}, {"b", 8, 58}}},
        // A rule's margins are half its font size: 10px each at 20px.
        {"<div style='font-size:20px'>a<hr>b</div>", 400, {{"b", 8, 50}}},
        {"<nobr>aa bb cc dd</nobr>", 40, {{"aa", 8, 8}, {"dd", 80, 8}}},
        // A line may break after a hyphen before a letter (a word that
        // does not break there stays one piece of text), and after one
        // between digits or letters, not after a minus sign.
        {"aaaa --timing", 80, {{"aaaa", 8, 8}, {"--", 48, 8}, {"timing", 8, 24}}},
        {"aaaaaa --ab", 80, {{"-", 64, 8}, {"-ab", 8, 24}}},
        {"out-of-range", 76, {{"out-of-", 8, 8}, {"range", 8, 24}}},
        {"a out-of-range", 400, {{"out-of-range", 24, 8}}},
        {"ab-12 -34", 48, {{"ab-", 8, 8}, {"12", 8, 24}, {"-34", 8, 40}}},
        {"aaa --bbbb", 80, {{"--", 40, 8}, {"bbbb", 8, 24}}},
        // On one line the pieces are one word again; no break after a
        // minus sign before its number, nor where the text does not wrap.
        {"aaa x-yy", 400, {{"x-yy", 40, 8}}},
        {"aaa -1234", 64, {{"aaa", 8, 8}, {"-1234", 8, 24}}},
        {"<nobr>aaa x-yyyy</nobr>", 64, {{"x-yyyy", 40, 8}}},
        // The narrowest column is the widest piece: "ab-".
        {"<table width=1 cellpadding=0 cellspacing=0><tr><td>ab-cd<td>z</table>",
         400,
         {{"ab-", 8, 8}, {"cd", 8, 24}, {"z", 32, 16}}},
        {"<body leftmargin=0 topmargin=0>aa bb", 400, {{"aa", 0, 0}, {"bb", 24, 0}}},
        // A second caption goes below the first, both above the table.
        {"<table border=1><caption>a<caption>b<tr><td>x</table>y",
         400,
         {{"a", 13, 8}, {"b", 13, 24}, {"x", 13, 45}, {"y", 8, 66}}},
        // Justified: the 20px left on the first line go to its two spaces;
        // the last line stays at the left.
        {"<p align=justify>aa bb cc dd ee",
         100,
         {{"aa", 8, 8}, {"bb", 42, 8}, {"cc", 76, 8}, {"dd", 8, 24}, {"ee", 32, 24}}},
        {"<p align=justify>aa bb<br>cc dd ee", 108, {{"bb", 32, 8}}},
        {"<font size=7>X</font>y", 400, {{"X", 8, 8}, {"y", 32, 8}}},
        // Lines of small print are as high as the small print.
        {"<font size=1>a<br>b</font>", 400, {{"a", 8, 8}, {"b", 8, 18}}},
        // line-height: lines 32px apart, as a length and as a factor.
        {"<p style='line-height:32px'>aaaa bbbb cccc", 100, {{"aaaa", 8, 8}, {"cccc", 8, 40}}},
        {"<p style='line-height:2'>aaaa bbbb cccc", 100, {{"cccc", 8, 40}}},
        // A percentage is inherited as pixels (24, less than the 32px text
        // needs: the line of the span alone is 24px high), a factor as a
        // factor (1.5 x 32 = 48).
        {"<div style='line-height:150%'><span style='font-size:32px'>a</span><br>b",
         400,
         {{"b", 8, 32}}},
        {"<div style='line-height:1.5'><span style='font-size:32px'>a</span><br>b",
         400,
         {{"b", 8, 56}}},
        {"<p style='font: 16px/3 serif'>a<br>b", 400, {{"b", 8, 56}}},
        // text-indent: the first line only, in pixels or percent of the
        // width; text after a block inside is no first line.
        {"<p style='text-indent:20px'>aaaa bbbb cccc",
         120,
         {{"aaaa", 28, 8}, {"bbbb", 68, 8}, {"cccc", 8, 24}}},
        {"<p style='text-indent:10%'>a<br>b", 216, {{"a", 28, 8}, {"b", 8, 24}}},
        {"<div style='text-indent:20px'><p>x</p>y</div>", 400, {{"x", 28, 8}, {"y", 8, 40}}},
        {"<p style='text-indent:-8px;margin-left:16px'>a<br>b", 400, {{"a", 16, 8}, {"b", 24, 24}}},
    };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, c.width, host);
        for (const auto& p : c.expect) {
            const THtItem* it = Text(l.List, p.text);
            ASSERT_NE(it, nullptr) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Left, p.left) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Top, p.top) << c.html << " / " << p.text;
        }
    }
}

// A host that measures 8.4px a byte, finer than whole pixels.
struct TFinerHost : THtTestHost {
    int TextWidth(int, std::string_view t) override {
        return static_cast<int>(std::lround(8.4 * static_cast<double>(t.size())));
    }
    long long TextWidth64(int, std::string_view t) override {
        return std::llround(8.4 * 64 * static_cast<double>(t.size()));
    }
};

TEST(HtmlLayout, LinesAddUpUnroundedWidths) {
    // Words of 16.8px and spaces of 8.4px: the fourth word at 8 + 3 x 25.2,
    // the fifth at 8 + 4 x 25.2; three words of 25.2px (rounded 25) and two
    // spaces take 92.4px, more than 92px of room.
    struct Case {
        const char* html;
        int width;
        std::vector<Pos> expect;
    } cases[] = {
        {"aa bb cc dd ee", 400, {{"bb", 33, 8}, {"cc", 58, 8}, {"dd", 84, 8}, {"ee", 109, 8}}},
        {"aaa bbb ccc", 108, {{"bbb", 42, 8}, {"ccc", 8, 24}}},
        {"aaa bbb ccc", 109, {{"ccc", 75, 8}}},
    };
    for (const auto& c : cases) {
        TFinerHost host;
        Laid l = Layout(c.html, c.width, host);
        for (const auto& p : c.expect) {
            const THtItem* it = Text(l.List, p.text);
            ASSERT_NE(it, nullptr) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Left, p.left) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Top, p.top) << c.html << " / " << p.text;
        }
    }
}

// Bullets are shapes in the text colour left of the item's first line: a
// third of the ascent across (4px here), the top 0.45em above the baseline
// and the right edge 7px + 0.3em short of the content. A circle is a ring
// one pixel around that box; a square a fill.
TEST(HtmlLayout, ListBulletsAreShapes) {
    struct Bullet {
        THtItem::Kind kind;
        bool outline;
        THtRect box;
    };
    const Bullet disc{THtItem::ikEllipse, false, {33, 13, 37, 17}};
    struct Case {
        const char* html;
        std::vector<Bullet> expect;
    } cases[] = {
        {"<ul><li>a</ul>", {disc}},
        // Nested lists go disc, circle, square, 40px further in each.
        {"<ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>",
         {disc,
          {THtItem::ikEllipse, true, {72, 28, 78, 34}},
          {THtItem::ikFill, false, {113, 45, 117, 49}}}},
        {"<ul type=square><li>a</ul>", {{THtItem::ikFill, false, {33, 13, 37, 17}}}},
        {"<ul type=circle><li>a</ul>", {{THtItem::ikEllipse, true, {32, 12, 38, 18}}}},
        {"<ul style='list-style-type:none'><li>a</ul>", {}},
        // 32px text: ascent 25, 8px across, top 14 above the baseline at 33.
        {"<ul style='font-size:32px'><li>a</ul>", {{THtItem::ikEllipse, false, {24, 19, 32, 27}}}},
        // The first line's baseline, below a taller picture.
        {"<ul><li><img src=a.gif width=10 height=30>a</ul>",
         {{THtItem::ikEllipse, false, {33, 31, 37, 35}}}},
        // A float beside the first line takes the bullet along (its 53px
        // reach past the 40px indent), as browsers do; not a deeper item's.
        {"<img src=f.gif align=left width=50 height=40><ul><li>a</ul>",
         {{THtItem::ikEllipse, false, {46, 13, 50, 17}}}},
        {"<img src=f.gif align=left width=50 height=40><ul><li><ul><li>a</ul></ul>",
         {{THtItem::ikEllipse, true, {72, 12, 78, 18}}}},
    };
    auto pic = [](const std::string&) { return THtPictureInfo{1, 10, 30}; };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(std::string("<body text=#102030>") + c.html, 400, host, pic);
        std::vector<const THtItem*> got;
        for (const auto& it : l.List.Items) {
            // No bullet is drawn as a glyph any more.
            if (it.Type == THtItem::ikText) {
                EXPECT_FALSE(it.Marker) << c.html << " / " << it.Text;
            }
            if (it.Type == THtItem::ikEllipse ||
                (it.Type == THtItem::ikFill && it.Colour == 0x302010))
                got.push_back(&it);
        }
        ASSERT_EQ(got.size(), c.expect.size()) << c.html;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k]->Type, c.expect[k].kind) << c.html << " #" << k;
            EXPECT_EQ(got[k]->Outline, c.expect[k].outline) << c.html << " #" << k;
            EXPECT_EQ(got[k]->Box, c.expect[k].box) << c.html << " #" << k;
            EXPECT_EQ(got[k]->Colour, 0x302010u) << c.html << " #" << k;
        }
        // The item's text still starts its line, as the reader sees it.
        const THtItem* a = Text(l.List, "a");
        ASSERT_NE(a, nullptr) << c.html;
        EXPECT_TRUE(a->LineStart) << c.html;
    }
    // Numbers move with the line beside a float too.
    THtTestHost host;
    Laid l = Layout("<img src=f.gif align=left width=50 height=40><ol><li>a</ol>", 400, host, pic);
    ASSERT_NE(Text(l.List, "1."), nullptr);
    EXPECT_EQ(Text(l.List, "1.")->Box.Right, Text(l.List, "a")->Box.Left - 8);
    EXPECT_EQ(Text(l.List, "a")->Box.Left, 61);
}

// Painting a part of a long document through the index of its items puts
// out the same calls, and so the same pixels, as reading every item: also
// items far taller than a band (a block's background), runs of words and
// a selection.
TEST(HtmlLayout, PaintingThroughTheItemIndexPaintsTheSame) {
    TRandomPages pages(11);
    THtPictureFn pics = [](const std::string& src) {
        return THtPictureInfo{0, 20, static_cast<int>(src.size()) * 9};
    };
    for (int round = 0; round < 3; ++round) {
        std::string html = "<address style='background:#EEEEEE'>";
        for (int k = 0; k < 150; ++k)
            html += pages.Page().Html;
        html += "</address><ul><li>after</ul>";
        THtTestHost measure;
        Laid l = Layout(html, 150 + 80 * round, measure, pics);
        ASSERT_GT(l.List.Height, 40 * 256) << l.List.Height; // the background: more than 32 bands
        THtItemIndex index(l.List);
        THtPaintState st;
        st.SelStart = {static_cast<int>(l.List.Items.size() / 3), 1};
        st.SelEnd = {static_cast<int>(l.List.Items.size() / 2), 0};
        for (int top = -30; top < l.List.Height + 100; top += 397) {
            int width = std::min(l.List.Width, 600);
            THtRect clip{0, top, width, top + 300};
            THtTestHost all(width, 300), some(width, 300);
            for (const auto& f : measure.Fonts())
                all.Font(f), some.Font(f); // the layout's font ids
            PaintDisplayList(all, l.List, st, clip, 0, -top);
            PaintDisplayList(some, l.List, st, clip, 0, -top, &index);
            ASSERT_EQ(some.Texts.size(), all.Texts.size()) << "at " << top;
            for (size_t k = 0; k < all.Texts.size(); ++k) {
                EXPECT_EQ(some.Texts[k].Text, all.Texts[k].Text) << "at " << top;
                EXPECT_EQ(some.Texts[k].X, all.Texts[k].X) << "at " << top;
                EXPECT_EQ(some.Texts[k].Baseline, all.Texts[k].Baseline) << "at " << top;
            }
            EXPECT_EQ(some.Ellipses.size(), all.Ellipses.size()) << "at " << top;
            int differ = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < width; ++x)
                    differ += some.Pixel(x, y) != all.Pixel(x, y);
            EXPECT_EQ(differ, 0) << "at " << top;
        }
    }
}

TEST(HtmlLayout, ListBulletsPaintAsShapes) {
    THtTestHost host(200, 80);
    Laid l = Layout("<body text=#102030><ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>", 200, host);
    THtPaintState st;
    PaintDisplayList(host, l.List, st, {0, 0, 200, 80}, 0, 0);
    ASSERT_EQ(host.Ellipses.size(), 2u);
    EXPECT_TRUE(host.Ellipses[0].Filled);
    EXPECT_FALSE(host.Ellipses[1].Filled);
    EXPECT_EQ(host.Ellipses[1].Box, (THtRect{72, 28, 78, 34}));
    const THtColor ink = 0x302010;
    auto count = [&](int l0, int t0, int r0, int b0) {
        int n = 0;
        for (int y = t0; y < b0; ++y)
            for (int x = l0; x < r0; ++x)
                n += host.Pixel(x, y) == ink;
        return n;
    };
    // Disc: solid in the middle, its corners left; nothing outside its box.
    EXPECT_EQ(host.Pixel(35, 15), ink);
    EXPECT_GE(count(33, 13, 37, 17), 10);
    EXPECT_LT(count(33, 13, 37, 17), 16);
    EXPECT_EQ(count(20, 8, 48, 24) - count(33, 13, 37, 17), 0);
    // Circle: a ring with a hole.
    EXPECT_NE(host.Pixel(75, 31), ink);
    EXPECT_EQ(host.Pixel(72, 31), ink);
    EXPECT_EQ(host.Pixel(77, 31), ink);
    EXPECT_EQ(host.Pixel(75, 28), ink);
    EXPECT_EQ(host.Pixel(75, 33), ink);
    EXPECT_EQ(count(60, 24, 88, 40) - count(72, 28, 78, 34), 0);
    // Square: all of its box.
    EXPECT_EQ(count(113, 45, 117, 49), 16);
    EXPECT_EQ(count(100, 40, 128, 56), 16);
}

// A float takes no part in margin collapsing: it goes below the margin
// pending before it, and that margin collapses with the next block's, so
// the next paragraph starts level with the float (as browsers place them).
TEST(HtmlLayout, FloatsBetweenBlocksSitLevelWithTheNext) {
    struct Case {
        const char* html;
        int floatTop;
        const char* next;
        int nextTop;
    } cases[] = {
        {"<p>one</p><table align=right width=50><tr><td>t</table><p>two", 40, "two", 40},
        {"<p>one</p><table align=left width=50><tr><td>t</table><p>two", 40, "two", 40},
        {"<p>one</p><img src=a.gif align=right width=50 height=20><p>two", 40, "two", 40},
        // The float's own margin does not collapse; the margin before it
        // still does with the next block's.
        {"<p>one</p><table align=right width=50 style='margin-top:10px'><tr><td>t</table><p>two",
         50, "two", 40},
        // A larger margin after the float is the next block's own: the float
        // stays below the one before it.
        {"<p>one</p><table align=right width=50><tr><td>t</table><p style='margin-top:40px'>two",
         40, "two", 64},
        {"<p style='margin-bottom:30px'>one</p><table align=right width=50><tr><td>t</table><p>two",
         54, "two", 54},
        // Not floated: the table's box is in the flow.
        {"<p>one</p><table width=50 cellspacing=0 cellpadding=0><tr><td>t</table><p>two", 40, "two",
         72},
    };
    auto pic = [](const std::string&) { return THtPictureInfo{1, 50, 20}; };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, 400, host, pic);
        const THtItem* f = nullptr;
        for (const auto& it : l.List.Items)
            if (!f && (it.Type == THtItem::ikBox || it.Type == THtItem::ikPicture)) f = &it;
        ASSERT_NE(f, nullptr) << c.html;
        EXPECT_EQ(f->Box.Top, c.floatTop) << c.html;
        const THtItem* n = Text(l.List, c.next);
        ASSERT_NE(n, nullptr) << c.html;
        EXPECT_EQ(n->Box.Top, c.nextTop) << c.html;
    }
}

TEST(HtmlLayout, DocumentHeightAndAnchors) {
    THtTestHost host;
    Laid l = Layout("<p>one</p><a name=mid></a><h2 id=h>two</h2><p>x<a name=inl>y</a>", 400, host);
    // p 8..24, h2 (24px, margin 20) from 44 to 68, p from 88 to 104, and
    // its margin of 16 below.
    EXPECT_EQ(l.List.Height, 104 + 16);
    EXPECT_EQ(l.List.Anchors.at("mid"), 24);
    EXPECT_EQ(l.List.Anchors.at("h"), 44);
    EXPECT_EQ(l.List.Anchors.at("inl"), 88);
    EXPECT_EQ(l.List.Anchors.count("none"), 0u);
}

TEST(HtmlLayout, FloatedPicturesAndTextAround) {
    THtTestHost host;
    // A missing picture keeps its given size: 50x40 at the left, text beside
    // it 3px off, and the line that no longer meets it back at the margin.
    Laid l = Layout(
        "<img align=left width=50 height=40 src=a.gif>one two three four five six seven eight", 150,
        host);
    const THtItem* one = Text(l.List, "one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Box.Left, 61);
    EXPECT_EQ(one->Box.Top, 8);
    // Lines at 8, 24 and 40 meet the float (down to 48); the one at 56 does not.
    const THtItem* five = Text(l.List, "five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Box.Top, 40);
    EXPECT_EQ(five->Box.Left, 61);
    const THtItem* seven = Text(l.List, "seven");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Box.Top, 56);
    EXPECT_EQ(seven->Box.Left, 8);

    Laid r = Layout("<img align=right width=50 height=20 hspace=5>ab", 200, host);
    bool frame = false;
    for (const auto& it : r.List.Items)
        if (it.Type == THtItem::ikFill && it.Box.Left == 192 - 55 && it.Box.Top == 8) frame = true;
    EXPECT_TRUE(frame);
    EXPECT_EQ(Text(r.List, "ab")->Box.Left, 8);

    Laid c = Layout("<img align=left width=30 height=50>a<br clear=all>b", 200, host);
    EXPECT_EQ(Text(c.List, "b")->Box.Top, 58);
}

TEST(HtmlLayout, FloatedPicturesKeepTextThreePixelsOff) {
    // Unless hspace says otherwise, as browsers do. At 196px a right float
    // of 50 leaves 130px, 127 past the gap: a word of 128 goes below it.
    struct Case {
        const char* html;
        int width;
        Pos expect;
    } cases[] = {
        {"<img align=left width=50 height=40>one", 200, {"one", 61, 8}},
        {"<img align=left width=50 height=40 hspace=0>one", 200, {"one", 58, 8}},
        {"<img align=right width=50 height=20>aaaaaaaaaaaaaaaa", 196, {"aaaaaaaaaaaaaaaa", 8, 28}},
        {"<img align=right width=50 height=20 hspace=0>aaaaaaaaaaaaaaaa",
         196,
         {"aaaaaaaaaaaaaaaa", 8, 8}},
        // Two right floats side by side, the gap between them.
        {"<img align=right width=50 height=20><img align=right width=50 height=20>aaaaaaaaaa",
         196,
         {"aaaaaaaaaa", 8, 28}},
        // A cell is as wide as the picture, the gap and the text.
        {"<table cellspacing=0 cellpadding=0><tr><td><img align=left width=50 height=10>ab</table>",
         400,
         {"ab", 61, 8}},
    };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, c.width, host);
        const THtItem* it = Text(l.List, c.expect.text);
        ASSERT_NE(it, nullptr) << c.html;
        EXPECT_EQ(it->Box.Left, c.expect.left) << c.html;
        EXPECT_EQ(it->Box.Top, c.expect.top) << c.html;
    }
}

TEST(HtmlLayout, InlinePicturesSitOnTheBaseline) {
    THtTestHost host;
    auto pic = [&](const std::string&) { return THtPictureInfo{7, 20, 30}; };
    Laid l = Layout("a<img src=x>b", 400, host, pic);
    const THtItem* p = nullptr;
    for (const auto& it : l.List.Items)
        if (it.Type == THtItem::ikPicture) p = &it;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Picture, 7);
    EXPECT_EQ(p->Box, (THtRect{16, 8, 36, 38}));
    EXPECT_EQ(Text(l.List, "b")->Baseline, 38);
    EXPECT_EQ(Text(l.List, "b")->Box.Left, 36);
    // Scaled by one given side.
    Laid s = Layout("<img src=x width=10>", 400, host, pic);
    int heights = 0;
    for (const auto& it : s.List.Items)
        if (it.Type == THtItem::ikPicture) heights += it.Box.Height();
    EXPECT_EQ(heights, 15);
}

TEST(HtmlLayout, MissingPicturesShowTheirAltTextInABox) {
    // The box is the alt text and 16px for the broken-picture mark before
    // it; where the room is narrower it wraps the text, never below its
    // widest word.
    struct Case {
        const char* html;
        std::vector<Pos> expect;
    } cases[] = {
        // "ab cd" is 40px: a 56px box, 16px high, on the baseline, its
        // text after the mark.
        {"x<img src=m alt=\"ab cd\">y", {{"x", 8, 8}, {"ab", 32, 8}, {"cd", 56, 8}, {"y", 72, 8}}},
        // In a 40px cell the box takes the cell's width and two lines, the
        // second from the box's left edge.
        {"<table cellpadding=0 cellspacing=0><tr><td width=40>x<br><img src=m alt=\"ab cd\">"
         "</table>z",
         {{"x", 8, 8}, {"ab", 24, 24}, {"cd", 8, 40}, {"z", 8, 56}}},
        // The narrowest column holds the widest word and the mark: 48px;
        // the box is two lines high there, and z is centred beside it.
        {"<table cellpadding=0 cellspacing=0 width=1><tr><td><img src=m alt=\"abcd ef\"><td>z"
         "</table>",
         {{"z", 56, 16}}},
    };
    for (const Case& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, 400, host);
        for (const Pos& p : c.expect) {
            const THtItem* t = Text(l.List, p.text);
            ASSERT_NE(t, nullptr) << c.html << " / " << p.text;
            EXPECT_EQ(t->Box.Left, p.left) << c.html << " / " << p.text;
            EXPECT_EQ(t->Box.Top, p.top) << c.html << " / " << p.text;
        }
    }
}

TEST(HtmlLayout, TableColumnWidths) {
    struct Case {
        const char* html;
        int width;
        std::vector<Pos> expect;
        int height; // of the document
    } cases[] = {
        // Columns at their widest content: 20 and 36 with padding and frame.
        {"<table border=1><tr><td>aa</td><td>bbbb</td></tr></table>",
         400,
         {{"aa", 13, 13}, {"bbbb", 35, 13}},
         8 + 26 + 8},
        {"<table cellspacing=0 cellpadding=0><tr><td>a<td>b<tr><td colspan=2>cccc</table>",
         400,
         {{"a", 8, 8}, {"b", 24, 8}, {"cccc", 8, 24}},
         48},
        // Too narrow: each column gets its longest word (16) and a share of
        // the 12 left over in proportion to what it wants more: 22 each.
        {"<table cellspacing=0 cellpadding=0><tr><td>aa bb cc<td>dd ee ff</table>",
         60,
         {{"aa", 8, 8}, {"cc", 8, 40}, {"dd", 30, 8}},
         8 + 48 + 8},
        // width=100%: the extra goes to the columns by their widths.
        {"<table width=100% cellspacing=0 cellpadding=0><tr><td>a<td>bbb</table>",
         96,
         {{"a", 8, 8}, {"bbb", 28, 8}},
         32},
        {"<table width=200 cellspacing=0 cellpadding=0><tr><td width=25%>a<td>b</table>",
         400,
         {{"a", 8, 8}, {"b", 58, 8}},
         32},
        // 63px shared among five 8px columns: each 20.6px wide, so their
        // edges round to 21, 41, 62 and 82, not 20, 40, 60 and 80.
        {"<table width=103 cellspacing=0 cellpadding=0><tr><td>a<td>b<td>c<td>d<td>e</table>",
         400,
         {{"b", 29, 8}, {"c", 49, 8}, {"d", 70, 8}, {"e", 90, 8}},
         32},
        // Rowspan, and vertical centring of the shorter cell.
        {"<table cellspacing=0 cellpadding=0><tr><td rowspan=2>r<td>1<tr><td>2</table>",
         400,
         {{"r", 8, 16}, {"1", 16, 8}, {"2", 16, 24}},
         48},
        {"<table cellspacing=0 cellpadding=0><tr><td valign=top>t<td>x<br>y</table>",
         400,
         {{"t", 8, 8}},
         48},
        {"<center><table cellspacing=0 cellpadding=0><tr><td>ab</table></center>",
         200,
         {{"ab", 92, 8}},
         32},
        {"<table align=right cellspacing=0 cellpadding=0><tr><td>ab</table>text",
         200,
         {{"ab", 176, 8}, {"text", 8, 8}},
         32},
        {"<table cellpadding=5 cellspacing=3><tr><td>a</table>",
         400,
         {{"a", 8 + 3 + 5, 8 + 3 + 5}},
         8 + 32 + 8},
        {"<table cellspacing=0 cellpadding=0><tr><td><p>quirk</p></td></tr></table>",
         400,
         {{"quirk", 8, 8}},
         32},
        {"<table cellspacing=0 cellpadding=0><tr><td nowrap>aa bb</table>",
         30,
         {{"bb", 32, 8}},
         32},
        // A cell's width is that of its content, inside the padding.
        {"<table cellpadding=5 cellspacing=0><tr><td width=50>a<td>b</table>",
         400,
         {{"b", 73, 13}},
         42},
        // A column given in pixels keeps them in a wide table; the other
        // takes the rest.
        {"<table width=100% cellspacing=0 cellpadding=0><tr><td width=50>a<td>b<td "
         "width=10%>c</table>",
         400,
         {{"b", 58, 8}, {"c", 8 + 384 - 38, 8}},
         32},
        // A picture alone in a cell leaves no gap below it.
        {"<table cellspacing=0 cellpadding=0><tr><td><img width=20 height=20></table>",
         400,
         {},
         36},
        // A tab after a break in preformatted text is measured from the
        // line's start, as it is laid out: the cell holds its 9 columns of
        // 6px and the next one starts after them.
        {"<table cellspacing=0 cellpadding=0><tr><td><pre>abc<br>\tx</pre><td>y</table>",
         400,
         {{"abc", 8, 8}, {"        x", 8, 21}, {"y", 8 + 54, 13}},
         8 + 26 + 8},
    };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, c.width, host);
        for (const auto& p : c.expect) {
            const THtItem* it = Text(l.List, p.text);
            ASSERT_NE(it, nullptr) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Left, p.left) << c.html << " / " << p.text;
            EXPECT_EQ(it->Box.Top, p.top) << c.html << " / " << p.text;
        }
        EXPECT_EQ(l.List.Height, c.height) << c.html;
    }
}

TEST(HtmlLayout, TableAnchorsAndCellsKeepTheirOwnText) {
    THtTestHost host;
    // p 8..24 and its 16px margin: the table's top is at 40, and so is the
    // name in its first row; its second row starts at 56. Floated or not.
    for (const char* align : {"", " align=right"}) {
        std::string html =
            std::string("<p>a</p><table id=t cellspacing=0 cellpadding=0") + align +
            "><tr><td>x<a name=in>y</a><tr><td><table id=inner><tr><td>z</table></table>";
        Laid l = Layout(html, 400, host);
        ASSERT_EQ(l.List.Anchors.count("t"), 1u) << html;
        EXPECT_EQ(l.List.Anchors.at("t"), 40) << html;
        EXPECT_EQ(l.List.Anchors.at("in"), 40) << html;
        EXPECT_EQ(l.List.Anchors.at("inner"), 56) << html;
    }
    // A list item whose first line holds only a picture: its marker looks
    // for the line's first text in its own cell, not in the one before.
    auto pic = [](const std::string&) { return THtPictureInfo{1, 10, 10}; };
    Laid l = Layout(
        "<table cellspacing=0 cellpadding=0><tr><td>x<td><ol><li><img src=p.gif></ol></table>", 400,
        host, pic);
    const THtItem* x = Text(l.List, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->LineStart);
    EXPECT_FALSE(x->SpaceBefore);
    const THtItem* marker = Text(l.List, "1.");
    ASSERT_NE(marker, nullptr);
    EXPECT_GT(marker, x);
}

TEST(HtmlLayout, NestedTablesAndHostileSizesStayBounded) {
    THtTestHost host;
    std::string nested;
    for (int i = 0; i < 150; ++i)
        nested += "<table><tr><td>";
    nested += "deep";
    Laid l = Layout(nested, 800, host);
    EXPECT_NE(Text(l.List, "deep"), nullptr);
    Laid big = Layout("<table><tr><td colspan=99999 rowspan=99999 width=999999>x</table>"
                      "<img width=99999999 height=99999999><hr size=99999 width=99999999>",
                      300, host);
    EXPECT_LE(big.List.Height, 3 * htMaxPictureSide);
}

// A float met on a line that then breaks back before it stays where it was
// placed, beside that line, and is not placed again on the next one.
TEST(HtmlLayout, FloatBeforeALineBreakIsPlacedOnce) {
    THtTestHost host;
    THtPictureFn pics = [](const std::string&) {
        THtPictureInfo p;
        p.Id = 1;
        p.Width = 64;
        p.Height = 96;
        return p;
    };
    const std::string html =
        "<p>Text beside a left picture: <img src=t.bmp align=left border=2> lorem ipsum dolor";
    for (int width : {120, 320, 500}) {
        Laid l = Layout(html, width, host, pics);
        int pictures = 0;
        for (const auto& it : l.List.Items)
            if (it.Type == THtItem::ikPicture) ++pictures;
        EXPECT_EQ(pictures, 1) << width;
    }
    // At 320px the float (68px with its border, 3px off) fits beside the
    // first line's words but "lorem" no longer does: the words of both lines
    // start right of the float.
    Laid l = Layout(html, 320, host, pics);
    EXPECT_EQ(Text(l.List, "Text")->Box.Left, 79);
    EXPECT_EQ(Text(l.List, "Text")->Box.Top, 8);
    EXPECT_EQ(Text(l.List, "lorem")->Box.Left, 79);
    EXPECT_EQ(Text(l.List, "lorem")->Box.Top, 24);
}

} // namespace

namespace {

TEST(HtmlLayout, PageBreaksFallBetweenLines) {
    THtTestHost host;
    std::string page;
    for (int i = 0; i < 60; ++i)
        page += "<p>line " + std::to_string(i) + (i % 7 == 0 ? "<br><font size=7>big</font>" : "");
    Laid l = Layout(page, 300, host);
    for (int height : {100, 137, 250}) {
        std::vector<int> tops = THtDocumentView::PageBreaks(l.List, height);
        ASSERT_FALSE(tops.empty());
        EXPECT_EQ(tops[0], 0);
        for (size_t k = 1; k < tops.size(); ++k) {
            EXPECT_GT(tops[k], tops[k - 1]);
            EXPECT_LE(tops[k] - tops[k - 1], height);
        }
        EXPECT_GT(tops.back() + height, l.List.Height - 1);
        for (const auto& it : l.List.Items) {
            if (it.Type != THtItem::ikText) continue;
            // The page the item starts on holds all of it.
            size_t k = static_cast<size_t>(std::upper_bound(tops.begin(), tops.end(), it.Box.Top) -
                                           tops.begin()) -
                       1;
            int bottom = k + 1 < tops.size() ? tops[k + 1] : tops[k] + height;
            EXPECT_LE(it.Box.Bottom, bottom)
                << it.Text << " at " << it.Box.Top << ", page height " << height;
        }
    }
    EXPECT_TRUE(THtDocumentView::PageBreaks(l.List, 0).empty());
}

// The cuts are those of the plain rule, read page by page over all the
// items: move the cut up to the top of any line or picture (of at most a
// page's height, starting below the page's top) that it goes through,
// until none does; less than half a page left, cut at the full length.
std::vector<int> PlainPageBreaks(const THtDisplayList& list, int pageHeight) {
    std::vector<int> tops;
    for (int top = 0; top < list.Height;) {
        tops.push_back(top);
        int cut = top + pageHeight;
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& it : list.Items) {
                if (it.Type == THtItem::ikFill || it.Type == THtItem::ikBox || it.Tiled) continue;
                if (it.Box.Top < cut && it.Box.Bottom > cut && it.Box.Top > top &&
                    it.Box.Height() <= pageHeight) {
                    cut = it.Box.Top;
                    moved = true;
                }
            }
        }
        top = cut < top + pageHeight / 2 ? top + pageHeight : cut;
    }
    return tops;
}

TEST(HtmlLayout, PageBreaksAreThoseOfThePlainRule) {
    THtTestHost host;
    TRandomPages pages(7);
    // Pictures of many heights, some taller than a page.
    THtPictureFn pics = [](const std::string& src) {
        return THtPictureInfo{0, 20, static_cast<int>(src.size()) * 23};
    };
    for (int round = 0; round < 40; ++round) {
        std::string html;
        for (int k = 0; k < 12; ++k)
            html += pages.Page().Html;
        Laid l = Layout(html, 100 + round * 17, host, pics);
        for (int height : {17, 40, 64, 101, 250, 999})
            EXPECT_EQ(THtDocumentView::PageBreaks(l.List, height), PlainPageBreaks(l.List, height))
                << "page height " << height << ": " << html;
    }
}

// Where lines and boxes go that do not fit beside a float, as Chromium
// places them (the test host: 8px a byte, lines 16px).
TEST(HtmlLayout, WhatDoesNotFitBesideAFloat) {
    struct Case {
        const char* html;
        const char* word;
        int left, top;
    } cases[] = {
        // A left float 50x40 at 150px leaves 81px beside it, from 61.
        // A run that cannot break in a block that wraps goes below.
        {"<img src=a align=left width=50 height=40><nobr>aaaa bbbb cccc</nobr>", "aaaa", 8, 48},
        {"<img src=a align=left width=50 height=40>x <nobr>aaaa bbbb cccc</nobr>", "aaaa", 8, 48},
        // Preformatted lines stay beside the float and run on.
        {"<img src=a align=left width=50 height=40><pre>aaaa bbbb cccc</pre>", "aaaa bbbb cccc", 61,
         8},
        // A table whose narrowest width does not fit goes below too.
        {"<img src=a align=left width=50 height=40><table><tr><td><nobr>aaaa bbbb "
         "cccc</nobr></table>",
         "aaaa", 11, 51},
        {"<img src=a align=left width=50 height=40><table><tr><td>aaaa</table>", "aaaa", 64, 11},
        // A right float wider than the room starts at the left edge.
        {"<img src=a align=right width=200 height=40>x", "x", 8, 48},
    };
    for (const auto& c : cases) {
        THtTestHost host;
        Laid l = Layout(c.html, 150, host);
        const THtItem* w = Text(l.List, c.word);
        ASSERT_NE(w, nullptr) << c.html;
        EXPECT_EQ(w->Box.Left, c.left) << c.html;
        EXPECT_EQ(w->Box.Top, c.top) << c.html;
        for (const auto& it : l.List.Items) {
            if (it.Type != THtItem::ikText) {
                EXPECT_GE(it.Box.Left, 8) << c.html;
            }
        }
    }
    // A float inside a run that cannot break widens its cell to hold both.
    THtTestHost host;
    Laid l = Layout("<table><tr><td><nobr>aa bb <img src=a align=left width=30 height=20> "
                    "cc</nobr></td><td>dd</table>",
                    150, host);
    EXPECT_GE(Text(l.List, "dd")->Box.Left, Text(l.List, "cc")->Box.Right);
}

// Whatever the blocks, tables, captions and floats around them and the
// width, each word and each picture of a page is put out once: none lost,
// none doubled (floats met on lines that break back, cells measured before
// they are laid out, second captions).
TEST(HtmlLayout, EveryWordAndPictureIsPutOutOnce) {
    THtTestHost host;
    THtPictureFn pics = [](const std::string& src) {
        THtPictureInfo p;
        p.Id = 1;
        p.Width = 20 + static_cast<int>(src.size()) * 7 % 90;
        p.Height = 30;
        return p;
    };
    TRandomPages pages(1);
    int failures = 0;
    for (int t = 0; t < 3000 && failures < 5; ++t) {
        TRandomPages::TPage page = pages.Page();
        int width = 40 + static_cast<int>(pages.Next(400));
        Laid l = Layout(page.Html, width, host, pics);
        int picturesOut = 0;
        std::vector<int> seen(static_cast<size_t>(page.Words));
        for (const auto& it : l.List.Items) {
            if (it.Type == THtItem::ikPicture) ++picturesOut;
            if (it.Type == THtItem::ikText && !it.Marker) TRandomPages::CountWords(it.Text, seen);
        }
        std::string miscounted = TRandomPages::Miscounted(seen);
        if (picturesOut != page.Pictures || !miscounted.empty()) {
            ++failures;
            ADD_FAILURE() << picturesOut << " of " << page.Pictures << " pictures;" << miscounted
                          << " at " << width << "px: " << page.Html;
        }
    }
}

} // namespace
