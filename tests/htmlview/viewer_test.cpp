// The control's events and interaction, headless through the test host.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "base/ascii.h"
#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/testhost.h"
#include "tests/htmlview/random_pages.h"
#include "tests/htmlview/viewer_fixture.h"

namespace {

using Fixture = THtViewerFixture;

TEST(HtmlViewer, IncludeEventGivesTextThatIsReadAsHtml) {
    Fixture f;
    std::vector<std::string> calls;
    std::string keep;
    f.v.OnInclude = [&](TObject* sender, const std::string& cmd,
                        std::unique_ptr<TStringList> params, const char*& buffer, int& size) {
        EXPECT_EQ(sender, &f.v);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0);
        calls.push_back(cmd + ":" + params->Text());
        if (cmd == "owner") {
            keep = "<b>Ann</b> &amp; co";
            buffer = keep.c_str();
            size = static_cast<int>(keep.size());
        }
    };
    f.v.LoadFromString(
        "<p>Owner: <!--#owner--> <!--#date format=\"d\" b=\"x y\"--><!--#Owner-->end");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "owner:");
    EXPECT_EQ(calls[1], "date:format=d\r\nb=x y\r\n");
    EXPECT_EQ(calls[2], "Owner:");
    f.v.SelectAll();
    EXPECT_EQ(f.v.SelText(), "Owner: Ann & co end");
}

TEST(HtmlViewer, SoundsOnLoadAndOnClear) {
    Fixture f;
    std::vector<std::string> calls;
    f.v.OnSoundRequest = [&](TObject*, const std::string& src, int loop, bool terminate) {
        calls.push_back(src + "/" + std::to_string(loop) + (terminate ? "/stop" : ""));
    };
    f.v.LoadFromString("<bgsound src=\"music.mid\" loop=3><p>x");
    f.v.LoadFromString("<bgsound src=a.wav loop=infinite>");
    f.v.LoadFromString("<p>quiet");
    f.v.Clear();
    f.v.Clear();
    std::vector<std::string> want = {"music.mid/3", "/0/stop", "a.wav/-1",
                                     "/0/stop",     "/0/stop", "/0/stop"};
    EXPECT_EQ(calls, want);
}

TEST(HtmlViewer, PicturesComeFromTheImageRequest) {
    Fixture f;
    TMemoryStream stream;
    std::vector<std::string> asked;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        asked.push_back(src);
        EXPECT_EQ(s, nullptr);
        if (src != "dir\\red.bmp") return;
        std::vector<uint8_t> bmp = MakeTestBmp(4, 2, 0x0000FF);
        stream.SetPosition(0);
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size())); // left at its end
        s = &stream;
    };
    f.v.LoadFromString(
        "<img src=\"dir\\red.bmp\" width=40 height=20><img src=missing.gif width=30 height=20>"
        "<img src='dir\\red.bmp'>");
    f.v.Paint();
    std::vector<std::string> want = {"dir\\red.bmp", "missing.gif"};
    EXPECT_EQ(asked, want); // once per distinct picture
    EXPECT_EQ(f.host.Pixel(8 + 20, 8 + 10), 0x0000FFu);
    // The missing one: a sunken frame, white inside.
    EXPECT_EQ(f.host.Pixel(48, 8 + 5), 0x808080u);
    EXPECT_EQ(f.host.Pixel(48 + 15, 8 + 10), 0xFFFFFFu);
    // The same picture again at its own size, 4x2, on the baseline.
    EXPECT_EQ(f.host.Pixel(78 + 1, 8 + 19), 0x0000FFu);

    // The stream is reused without being emptied: only the bytes up to its
    // position are the picture; rewound, all of it is.
    std::vector<uint8_t> big = MakeTestBmp(40, 40, 0x00FF00), small = MakeTestBmp(2, 2, 0xFF0000);
    bool rewind = false;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        const std::vector<uint8_t>& b = src == "big.bmp" ? big : small;
        stream.SetPosition(0);
        stream.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
        if (rewind) stream.SetPosition(0);
        s = &stream;
    };
    f.host.Decoded.clear();
    f.v.LoadFromString("<img src=big.bmp><img src=small.bmp>");
    rewind = true;
    f.v.LoadFromString("<img src=small.bmp>");
    std::vector<size_t> sizes = {big.size(), small.size(), big.size()};
    EXPECT_EQ(f.host.Decoded, sizes);

    f.v.ViewImages = false;
    asked.clear();
    f.v.LoadFromString("<img src=\"dir\\red.bmp\" width=40 height=20>");
    EXPECT_TRUE(asked.empty());
}

// A page of many pictures, each used several times and written in other
// cases, asks for each picture once per load; the one answer serves every
// use, the body's and a table's background among them, and layouts for
// other widths ask nothing more.
TEST(HtmlViewer, EachPictureIsAskedForOncePerLoad) {
    Fixture f;
    constexpr int kPictures = 2000, kUses = 5;
    auto name = [](int i, int use) {
        std::string n = "pic" + std::to_string(i) + ".bmp";
        if (use % 2) n = UpperCaseAscii(n);
        if (use == 2) n[0] = 'P';
        return n;
    };
    std::string page = "<body background=" + name(0, 3) + "><table background=" + name(1, 4) +
                       "><tr><td>cell</table>";
    for (int use = 0; use < kUses; ++use)
        for (int i = 0; i < kPictures; ++i)
            page += "<img src=" + name(i, use) + " width=3 height=2>";
    std::vector<uint8_t> bmp = MakeTestBmp(2, 2, 0x00FF00);
    TMemoryStream stream;
    std::vector<std::string> asked;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        asked.push_back(src);
        if ((src[src.size() - 5] - '0') % 2) return; // odd numbers are missing
        stream.SetPosition(0);
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
        s = &stream;
    };
    f.v.LoadFromString(page);
    ASSERT_EQ(asked.size(), static_cast<size_t>(kPictures));
    std::set<std::string> distinct;
    for (const std::string& a : asked)
        distinct.insert(LowerCaseAscii(a));
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kPictures));
    EXPECT_EQ(asked[0], name(1, 4)); // the first use, the table's background, as written there
    EXPECT_EQ(asked[1], name(0, 0));
    EXPECT_EQ(f.host.Decoded.size(), static_cast<size_t>(kPictures / 2));
    // Every use of an even picture shows it; each odd one is a placeholder.
    size_t shown = 0, tiled = 0;
    for (const auto& it : f.v.View().List().Items)
        if (it.Type == THtItem::ikPicture) ++(it.Tiled ? tiled : shown);
    EXPECT_EQ(shown, static_cast<size_t>(kPictures / 2 * kUses));
    EXPECT_EQ(tiled, 0u); // the table's background is an odd one: missing
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(1, 1), 0x00FF00u); // the body's tiles of pic0
    f.v.SetClientSize(120, 200);
    f.v.SetClientSize(300, 200);
    EXPECT_EQ(asked.size(), static_cast<size_t>(kPictures));
    // A new load asks again.
    f.v.LoadFromString(page);
    EXPECT_EQ(asked.size(), static_cast<size_t>(2 * kPictures));
}

TEST(HtmlViewer, LinksClickHoverAndOwnAnchorHandling) {
    Fixture f;
    f.v.htOptions = htOverLinksActive | htNoLinkUnderline;
    f.v.DefOverLinkColor = 0x0000FF;
    std::vector<std::string> clicks;
    bool handle = true;
    f.v.OnHotSpotClick = [&](TObject*, const std::string& src, bool& handled) {
        clicks.push_back(src);
        handled = handle;
    };
    std::string page = "<a href='Chapter 2.htm#Start'>next</a> <a href=#end>down</a>";
    for (int i = 0; i < 40; ++i)
        page += "<p>filler";
    page += "<a name=end>end</a>";
    f.v.LoadFromString(page);
    // "next" is at 8..40, "down" at 48..80 on the line at 8..24.
    EXPECT_EQ(f.v.LinkAt(10, 10), "Chapter 2.htm#Start");
    EXPECT_EQ(f.v.LinkAt(100, 10), "");
    f.v.MouseMove(10, 10);
    EXPECT_EQ(f.host.Cursor, hcHand);
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(9, 19), 0x0000FFu);  // hovered: red
    EXPECT_EQ(f.host.Pixel(49, 19), 0xFF0000u); // the other link: blue
    EXPECT_EQ(f.host.Pixel(9, 22), 0xFFFFFFu);  // no underline
    f.v.htOptions = 0;                          // options are read at the next paint
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(9, 19), 0xFF0000u);
    EXPECT_EQ(f.host.Pixel(9, 22), 0xFF0000u); // underlined
    f.v.htOptions = htOverLinksActive | htNoLinkUnderline;
    f.v.MouseMove(10, 10);
    f.v.MouseMove(200, 150);
    EXPECT_EQ(f.host.Cursor, hcArrow);
    f.v.MouseMove(8, 40); // over "filler"
    EXPECT_EQ(f.host.Cursor, hcIBeam);
    f.v.MouseDown(10, 10, false);
    f.v.MouseUp(12, 12);
    f.v.MouseDown(10, 10, false);
    f.v.MouseUp(200, 150); // released elsewhere: no click
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "Chapter 2.htm#Start");
    EXPECT_EQ(f.v.Position(), 0);
    handle = false; // not handled: the viewer follows the anchor itself
    f.v.MouseDown(50, 10, false);
    f.v.MouseUp(50, 10);
    EXPECT_EQ(clicks.back(), "#end");
    EXPECT_EQ(f.v.Position(), f.v.DocumentHeight() - 200);
}

// A link once clicked shows in the visited colour when a page with it is
// loaded again: the page's vlink, else DefVisitedLinkColor.
TEST(HtmlViewer, ClickedLinksShowAsVisited) {
    Fixture f;
    f.v.DefVisitedLinkColor = 0x00FF00;
    int loads = 0;
    const std::string page = "<a href=a.htm>aa</a> <a href=b.htm>bb</a>";
    f.v.OnHotSpotClick = [&](TObject*, const std::string&, bool& handled) {
        // The handler loads the next page itself, as duoleaf's does.
        f.v.LoadFromString(page);
        ++loads;
        handled = true;
    };
    f.v.LoadFromString(page);
    f.v.MouseDown(10, 10, false);
    f.v.MouseUp(10, 10);
    ASSERT_EQ(loads, 1);
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(9, 19), 0x00FF00u);  // "aa": visited
    EXPECT_EQ(f.host.Pixel(33, 19), 0xFF0000u); // "bb": not yet
    f.v.LoadFromString("<body vlink=red link=black>" + page);
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(9, 19), 0x0000FFu);
    EXPECT_EQ(f.host.Pixel(33, 19), 0x000000u);
}

TEST(HtmlViewer, AnchorsScrollingAndKeys) {
    Fixture f;
    std::string page;
    for (int i = 0; i < 30; ++i)
        page += "<p>line " + std::to_string(i);
    page += "<a name=Mid></a>";
    for (int i = 0; i < 30; ++i)
        page += "<p>more " + std::to_string(i);
    f.v.LoadFromString(page);
    int h = f.v.DocumentHeight();
    ASSERT_GT(h, 1000);
    EXPECT_EQ(f.host.ScrollRange, h);
    EXPECT_EQ(f.host.ScrollPage, 200);
    EXPECT_TRUE(f.v.ScrollToAnchor("Mid"));
    int mid = f.v.Position();
    EXPECT_GT(mid, 900);
    f.v.SetPosition(0);
    EXPECT_TRUE(f.v.ScrollToAnchor("mid")); // letter case is a second choice
    EXPECT_EQ(f.v.Position(), mid);
    EXPECT_FALSE(f.v.ScrollToAnchor("nowhere"));
    EXPECT_EQ(f.v.Position(), mid);
    struct Key {
        int vk;
        int expect;
    } keys[] = {{0x24, 0},   {0x28, 20}, {0x28, 40},      {0x26, 20},
                {0x22, 200}, {0x21, 20}, {0x23, h - 200}, {0x20, h - 200}};
    for (const auto& k : keys) {
        EXPECT_TRUE(f.v.KeyDown(k.vk, false, false));
        EXPECT_EQ(f.v.Position(), k.expect) << k.vk;
    }
    EXPECT_FALSE(f.v.KeyDown('X', false, false));
    f.v.SetPosition(500);
    f.v.Wheel(-120);
    EXPECT_EQ(f.v.Position(), 560);
    f.v.Wheel(240);
    EXPECT_EQ(f.v.Position(), 440);
    EXPECT_EQ(f.host.ScrollPosition, 440);
    f.v.SetPosition(-5);
    EXPECT_EQ(f.v.Position(), 0);
}

TEST(HtmlViewer, SelectionAndCopy) {
    Fixture f;
    f.v.LoadFromString("<p>alpha beta gamma<p>delta");
    EXPECT_FALSE(f.v.CopyToClipboard());
    EXPECT_EQ(f.host.Clipboard, "");
    // Drag from inside "beta" (x=56 is its first letter) into "delta".
    f.v.MouseDown(57, 20, false);
    f.v.MouseMove(150, 20);
    f.v.MouseMove(30, 52);
    f.v.MouseUp(30, 52);
    EXPECT_EQ(f.v.SelText(), "beta gamma\r\n\r\ndel"); // paragraphs: an empty line between
    EXPECT_TRUE(f.v.CopyToClipboard());
    EXPECT_EQ(f.host.Clipboard, "beta gamma\r\n\r\ndel");
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(58, 20), 0x6A240Au); // highlighted
    EXPECT_EQ(f.host.Pixel(92, 20), 0x6A240Au); // the space between two selected words too
    EXPECT_NE(f.host.Pixel(52, 20), 0x6A240Au); // not the one before the selection
    EXPECT_TRUE(f.v.KeyDown('A', true, false));
    EXPECT_EQ(f.v.SelText(), "alpha beta gamma\r\n\r\ndelta");
    f.host.Clipboard.clear();
    EXPECT_TRUE(f.v.KeyDown('C', true, false));
    EXPECT_EQ(f.host.Clipboard, "alpha beta gamma\r\n\r\ndelta");

    // A double click takes the word, without its punctuation.
    f.v.LoadFromString("<p>alpha, beta");
    f.v.MouseDoubleClick(20, 12);
    EXPECT_EQ(f.v.SelText(), "alpha");

    // List bullets and numbers are not part of the text.
    f.v.LoadFromString("<ul><li>one<li>two two</ul><ol><li>three</ol>");
    f.v.SelectAll();
    EXPECT_EQ(f.v.SelText(), "one\r\ntwo two\r\nthree");

    Fixture g;
    g.v.NoSelect = true;
    g.v.LoadFromString("<p>alpha beta");
    g.v.MouseDown(8, 20, false);
    g.v.MouseMove(100, 20);
    g.v.MouseUp(100, 20);
    EXPECT_EQ(g.v.SelText(), "");
    EXPECT_FALSE(g.v.KeyDown('A', true, false));
}

TEST(HtmlViewer, LinkUnderlineRunsUnderTheSpacesOfTheLink) {
    Fixture f;
    f.v.LoadFromString("<p><a href=x>one two</a> three");
    f.v.Paint();
    const auto& items = f.v.View().List().Items;
    const THtItem *one = nullptr, *two = nullptr, *three = nullptr;
    for (const THtItem& it : items) {
        if (it.Text == "one") one = &it;
        if (it.Text == "two") two = &it;
        if (it.Text == "three") three = &it;
    }
    ASSERT_TRUE(one && two && three);
    int uy = one->Baseline + 1 + (one->Box.Bottom - one->Baseline) / 4;
    THtColor link = f.host.Pixel(one->Box.Left + 1, uy);
    EXPECT_NE(link, 0xFFFFFFu);
    EXPECT_EQ(f.host.Pixel((one->Box.Right + two->Box.Left) / 2, uy), link); // within the link
    EXPECT_EQ(f.host.Pixel((two->Box.Right + three->Box.Left) / 2, uy), 0xFFFFFFu); // after it
}

// A link is one area over its run: the spaces between its words (and
// between a word and a picture of it) show the hand and click, the space
// after it does not.
TEST(HtmlViewer, LinkHitAreaCoversTheSpacesBetweenItsWords) {
    Fixture f;
    std::vector<std::string> clicks;
    f.v.OnHotSpotClick = [&](TObject*, const std::string& src, bool& handled) {
        clicks.push_back(src);
        handled = true;
    };
    TMemoryStream stream;
    std::vector<uint8_t> bmp = MakeTestBmp(10, 10, 0x00FF00);
    stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
    f.v.OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*& s) { s = &stream; };
    f.v.LoadFromString("<p><a href=x.htm>one <b>two</b> <img src=p.bmp></a> three");
    const THtItem *one = nullptr, *two = nullptr, *three = nullptr, *pic = nullptr;
    for (const THtItem& it : f.v.View().List().Items) {
        if (it.Text == "one") one = &it;
        if (it.Text == "two") two = &it;
        if (it.Text == "three") three = &it;
        if (it.Type == THtItem::ikPicture) pic = &it;
    }
    ASSERT_TRUE(one && two && three && pic);
    int y = one->Baseline - 2;
    struct Case {
        int X;
        const char* Href;
    } cases[] = {{one->Box.Right, "x.htm"},     {two->Box.Left - 1, "x.htm"},
                 {two->Box.Right + 1, "x.htm"}, {pic->Box.Left - 1, "x.htm"},
                 {pic->Box.Right + 1, ""},      {three->Box.Left - 1, ""},
                 {one->Box.Left - 1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.v.LinkAt(c.X, y), c.Href) << c.X;
        f.v.MouseMove(c.X, y);
        EXPECT_EQ(f.host.Cursor == hcHand, *c.Href != 0) << c.X;
    }
    int gap = (one->Box.Right + two->Box.Left) / 2;
    f.v.MouseDown(gap, y, false);
    f.v.MouseUp(gap, y);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "x.htm");
    // Above and below the line the space is no link.
    EXPECT_EQ(f.v.LinkAt(gap, one->Box.Top - 1), "");
    EXPECT_EQ(f.v.LinkAt(gap, one->Box.Bottom), "");
}

// Linked style sheets and their imports come from OnStyleSheetRequest:
// asked once per distinct URL in the order they apply, imports resolved
// against the importing sheet, print-only and alternate sheets not asked
// for, and the pictures a sheet names asked for from the page's place.
TEST(HtmlViewer, StyleSheetsComeFromTheStyleSheetRequest) {
    Fixture f;
    std::map<std::string, std::string> files = {
        {"css/main.css", "@import \"../base.css\";\n@import url(sub/more.css) screen;\n"
                         "@import 'printed.css' print;\n"
                         "p.a { color: lime } body { background: url(../img/bg.bmp) }"},
        {"base.css", "p { color: red } @import 'late.css';"},
        {"css/sub/more.css", "p.b { color: blue }"},
    };
    std::vector<std::string> asked, pictures;
    TMemoryStream stream;
    f.v.OnStyleSheetRequest = [&](TObject*, const std::string& url, TMemoryStream*& s) {
        asked.push_back(url);
        EXPECT_EQ(s, nullptr);
        auto it = files.find(url);
        if (it == files.end()) return;
        stream.SetPosition(0);
        stream.WriteBuffer(it->second.data(), static_cast<int32_t>(it->second.size()));
        s = &stream; // left at its end: older bytes past it are no part of the sheet
    };
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*&) {
        pictures.push_back(src);
    };
    f.v.LoadFromString("<link rel=stylesheet href=css/main.css>"
                       "<link rel=stylesheet href=CSS/MAIN.CSS>"
                       "<link rel=stylesheet href=print.css media=print>"
                       "<link rel='alternate stylesheet' href=alt.css>"
                       "<link rel=icon href=icon.css>"
                       "<link rel=stylesheet href=missing.css>"
                       "<p class=a>aa</p><p class=b>bb</p><p>cc</p>");
    std::vector<std::string> want = {"css/main.css", "base.css", "css/sub/more.css", "missing.css"};
    EXPECT_EQ(asked, want);
    EXPECT_EQ(pictures, std::vector<std::string>{"img/bg.bmp"});
    f.v.Paint();
    const auto& items = f.v.View().List().Items;
    std::map<std::string, THtColor> colour;
    for (const THtItem& it : items)
        if (it.Type == THtItem::ikText) colour[it.Text] = it.Colour;
    EXPECT_EQ(colour["aa"], 0x00FF00u); // main.css over the base it imports
    EXPECT_EQ(colour["bb"], 0xFF0000u); // the import's
    EXPECT_EQ(colour["cc"], 0x0000FFu); // base.css; its late @import is passed over
    // A layout for another width asks nothing more.
    f.v.SetClientSize(200, 200);
    EXPECT_EQ(asked.size(), want.size());
    // Without a handler linked sheets are not read.
    f.v.OnStyleSheetRequest = nullptr;
    f.v.LoadFromString("<link rel=stylesheet href=css/main.css><p class=a>aa</p>");
    for (const THtItem& it : f.v.View().List().Items)
        if (it.Text == "aa") {
            EXPECT_EQ(it.Colour, 0x000000u);
        }
}

// Linked sheets and <style> elements apply in document order, and rules of
// media queries for the window's width follow it as it changes.
TEST(HtmlViewer, StyleSheetOrderAndMediaQueries) {
    Fixture f;
    f.v.OnStyleSheetRequest = [&](TObject*, const std::string& url, TMemoryStream*& s) {
        static TMemoryStream stream;
        std::string text = url == "red.css" ? "p { color: red }" : "";
        stream.SetSize(0);
        stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        s = &stream;
    };
    auto colourOf = [&](const std::string& word) {
        for (const THtItem& it : f.v.View().List().Items)
            if (it.Text == word) return it.Colour;
        return 0xFFFFFFFFu;
    };
    f.v.LoadFromString("<style>p { color: lime }</style><link rel=stylesheet href=red.css><p>w");
    EXPECT_EQ(colourOf("w"), 0x0000FFu);
    f.v.LoadFromString("<link rel=stylesheet href=red.css><style>p { color: lime }</style><p>w");
    EXPECT_EQ(colourOf("w"), 0x00FF00u);
    f.v.LoadFromString("<style>@media screen and (max-width: 200px) { p { color: lime } }"
                       "@media print { p { color: red } }</style><p>w");
    EXPECT_EQ(colourOf("w"), 0x000000u); // 300px wide
    f.v.SetClientSize(150, 200);
    EXPECT_EQ(colourOf("w"), 0x00FF00u);
    f.v.SetClientSize(300, 200);
    EXPECT_EQ(colourOf("w"), 0x000000u);
}

// The plain-text guess holds only with PlainTextGuess (text files): with
// it off a page that starts with a line of text and holds few tags is
// read as HTML all the same.
TEST(HtmlViewer, PlainTextGuessOnlyWhenAsked) {
    const std::string page = "Notes on the book\nwritten by hand\nand wrapped\nat "
                             "forty\ncolumns\n<p>A <b>bold</b> word\n";
    for (bool guess : {true, false}) {
        Fixture f;
        f.v.PlainTextGuess = guess;
        f.v.LoadFromString(page);
        f.v.View().SelectAll();
        std::string text = f.v.SelText();
        EXPECT_EQ(text.find("<b>") != std::string::npos, guess) << text;
        bool bold = false;
        for (const THtItem& it : f.v.View().List().Items)
            bold = bold || (it.Text == "bold" && f.host.Fonts()[static_cast<size_t>(it.Font)].Bold);
        EXPECT_EQ(bold, !guess);
    }
}

TEST(HtmlViewer, FramesetShowsItsNoframesTextAndMapsTheirText) {
    Fixture f;
    f.v.LoadFromString(
        "<html><frameset cols=\"30%,70%\"><frame src=a.htm><frame src=b.htm>"
        "<noframes><body><p>This book needs frames.</p></body></noframes></frameset></html>");
    f.v.View().SelectAll();
    EXPECT_EQ(f.v.SelText(), "This book needs frames.");
    f.v.LoadFromString(
        "<map name=m><area href=a.htm coords=0,0,9,9>Go to <a href=b.htm>b</a></map>");
    f.v.View().SelectAll();
    EXPECT_EQ(f.v.SelText(), "Go to b");
}

TEST(HtmlViewer, LoadingFromStreamsAndLines) {
    Fixture f;
    TMemoryStream s;
    std::string text = "skip<p>kept";
    s.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    s.SetPosition(4);
    f.v.LoadFromStream(s);
    f.v.SelectAll();
    EXPECT_EQ(f.v.SelText(), "kept");
    TStringList lines;
    lines.Add("<html><head><title>T</title></head>");
    lines.Add("<body>");
    lines.Add("<img src=\"x.gif\">");
    lines.Add("</body></html>");
    std::string asked;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*&) { asked = src; };
    f.v.LoadStrings(lines);
    EXPECT_EQ(asked, "x.gif");
    EXPECT_EQ(f.v.DocumentTitle(), "T");
    // A text file reads as written: lines kept, markup-like text shown.
    f.v.LoadFromString("Title\r\n\r\nif a<b then\r\n  indented");
    f.v.SelectAll();
    EXPECT_EQ(f.v.SelText(), "Title\r\n\r\nif a<b then\r\n  indented");
}

TEST(HtmlViewer, BodyBackgroundPictureIsTiled) {
    Fixture f;
    TMemoryStream stream;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        if (src != "tile.bmp") return;
        std::vector<uint8_t> bmp = MakeTestBmp(16, 16, 0x00FF00);
        for (size_t k = 54; k < 54 + 48 * 8; ++k)
            bmp[k] = 0; // the lower half black
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
        s = &stream;
    };
    std::string page = "<body background=tile.bmp>";
    for (int i = 0; i < 40; ++i)
        page += "<p>.";
    f.v.LoadFromString(page);
    f.v.Paint();
    // Rows 0-7 of each tile green, 8-15 black, across the whole window.
    for (int y : {2, 18, 34, 194})
        EXPECT_EQ(f.host.Pixel(290, y), 0x00FF00u) << y;
    for (int y : {10, 26, 186})
        EXPECT_EQ(f.host.Pixel(290, y), 0u) << y;
    // The tiles scroll with the text.
    f.v.SetPosition(8);
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(290, 2), 0u);
}

TEST(HtmlViewer, BackgroundsAndRelayoutOnResize) {
    Fixture f;
    f.v.SetDefBackground(0xFAFFFF);
    f.v.LoadFromString("<p>x");
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(250, 150), 0xFAFFFFu);
    f.v.LoadFromString("<body bgcolor=navy><p>x");
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(250, 150), 0x800000u);
    f.v.Clear();
    f.v.Paint();
    EXPECT_EQ(f.host.Pixel(250, 150), 0xFAFFFFu);
    EXPECT_EQ(f.v.DocumentHeight(), 0);
    f.v.LoadFromString("aaaa bbbb cccc dddd");
    int wide = f.v.DocumentHeight();
    f.v.SetClientSize(60, 200);
    EXPECT_GT(f.v.DocumentHeight(), wide);
}

} // namespace

namespace {

// A host that runs out of memory at its call FailAt (counted from 0 after
// each arming), as a device's font or picture tables may in a process
// short of memory.
struct TStarvedHost : THtTestHost {
    using THtTestHost::THtTestHost;
    long Calls = 0, FailAt = -1;
    void Arm(long at) {
        Calls = 0;
        FailAt = at;
    }
    void Tick() {
        if (Calls++ == FailAt) throw std::bad_alloc();
    }
    int Font(const THtFontSpec& spec) override { return Tick(), THtTestHost::Font(spec); }
    THtFontMetrics Metrics(int font) override { return Tick(), THtTestHost::Metrics(font); }
    int TextWidth(int font, std::string_view text) override {
        return Tick(), THtTestHost::TextWidth(font, text);
    }
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override {
        return Tick(), THtTestHost::DecodePicture(data, size, width, height);
    }
};

// What a control left empty shows and does: nothing of a document, a page
// of the default background, no scrolling, no link, no selection.
void ExpectCleared(THTMLViewer& v, THtTestHost& host, const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(v.DocumentHeight(), 0);
    EXPECT_EQ(v.DocumentTitle(), "");
    EXPECT_TRUE(v.View().List().Items.empty());
    EXPECT_FALSE(v.View().HasDocument());
    v.SetPosition(500);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_TRUE(v.KeyDown(0x22, false, false)); // page down
    v.Wheel(-120);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(host.ScrollRange, 0);
    v.MouseMove(20, 12);
    v.MouseDown(20, 12, false);
    v.MouseMove(200, 100);
    v.MouseUp(200, 100);
    EXPECT_EQ(v.LinkAt(20, 12), "");
    EXPECT_FALSE(v.ScrollToAnchor("end"));
    v.SelectAll();
    EXPECT_EQ(v.SelText(), "");
    host.Texts.clear();
    v.Paint();
    EXPECT_TRUE(host.Texts.empty());
    EXPECT_EQ(host.Pixel(20, 12), v.DefBackground);
    EXPECT_EQ(host.Pixel(299, 199), v.DefBackground);
}

// Memory that runs out while a page is laid out (at every call of the
// host in turn) throws std::bad_alloc out of the load and leaves the
// control cleared, the page's sound stopped; the next load works and
// shows what a fresh control shows. Out of memory in a picture's decoding
// leaves only that picture missing.
TEST(HtmlViewer, OutOfMemoryLeavesTheControlClearedAndUsable) {
    std::string page =
        "<title>T</title><bgsound src=a.mid><a href=#end>go</a> <img src=p.bmp> <b>bold</b>"
        "<table border=1><tr><td>cell<td><img src=p.bmp width=9></table><ul><li>item</ul>";
    for (int i = 0; i < 30; ++i)
        page += "<p>filler " + std::to_string(i);
    page += "<a name=end>end</a>";
    std::vector<uint8_t> bmp = MakeTestBmp(4, 4, 0x00FF00);
    TMemoryStream stream;
    auto answer = [&](TObject*, const std::string&, TMemoryStream*& s) {
        stream.SetPosition(0);
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
        s = &stream;
    };
    std::string sounds;
    auto sound = [&](TObject*, const std::string& src, int, bool terminate) {
        sounds += terminate ? "stop " : src + " ";
    };

    // What a control that has enough memory makes of the page.
    TStarvedHost fresh(300, 200);
    THTMLViewer reference;
    reference.SetClientSize(300, 200);
    reference.SetHost(&fresh);
    reference.OnImageRequest = answer;
    reference.LoadFromString(page);
    long calls = fresh.Calls;
    ASSERT_GT(calls, 20);
    reference.SelectAll();
    const std::string text = reference.SelText();
    const int height = reference.DocumentHeight();

    TStarvedHost host(300, 200);
    THTMLViewer v;
    v.SetClientSize(300, 200);
    v.SetHost(&host);
    v.OnImageRequest = answer;
    v.OnSoundRequest = sound;
    int failures = 0;
    for (long at = 0; at < calls; ++at) {
        std::string when = "out of memory at host call " + std::to_string(at);
        v.LoadFromString("<p>the page before");
        sounds.clear();
        host.Arm(at);
        bool threw = false;
        try {
            v.LoadFromString(page);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        host.Arm(-1);
        if (threw) {
            ++failures;
            EXPECT_EQ(sounds, "a.mid stop ") << when;
            ExpectCleared(v, host, when);
        } else {
            // Only a picture's decoding failed: the page is there without it.
            v.SelectAll();
            EXPECT_EQ(v.SelText(), text) << when;
        }
        v.LoadFromString(page);
        v.SelectAll();
        EXPECT_EQ(v.SelText(), text) << when;
        EXPECT_EQ(v.DocumentHeight(), height) << when;
    }
    EXPECT_GT(failures, calls / 2);

    // A stream that runs out of memory while it is read fails the load the
    // same way; one that fails otherwise leaves an empty page.
    struct TFailingStream : TMemoryStream {
        bool Memory = true;
        int32_t Read(void* buffer, int32_t count) override {
            if (Position() > 0) {
                if (Memory) throw std::bad_alloc();
                throw EStreamError("Stream read error");
            }
            return TMemoryStream::Read(buffer, std::min(count, 100));
        }
    } failing;
    failing.WriteBuffer(page.data(), static_cast<int32_t>(page.size()));
    for (bool memory : {true, false}) {
        v.LoadFromString(page);
        host.ScrollRange = -1;
        failing.Memory = memory;
        failing.SetPosition(0);
        if (memory) {
            EXPECT_THROW(v.LoadFromStream(failing), std::bad_alloc);
            ExpectCleared(v, host, "stream out of memory");
        } else {
            EXPECT_NO_THROW(v.LoadFromStream(failing));
            v.SelectAll();
            EXPECT_EQ(v.SelText(), "");
            EXPECT_EQ(v.DocumentTitle(), "");
        }
    }

    // A layout for a new width fails the same way, and so does one for a
    // new host.
    for (int step = 0; step < 2; ++step) {
        v.LoadFromString(page);
        if (step == 0) {
            host.Arm(0);
            EXPECT_THROW(v.SetClientSize(200, 200), std::bad_alloc);
            host.Arm(-1);
        } else {
            TStarvedHost other(300, 200);
            other.Arm(0);
            EXPECT_THROW(v.SetHost(&other), std::bad_alloc);
            v.SetHost(&host);
        }
        v.SetClientSize(300, 200);
        ExpectCleared(v, host, step == 0 ? "after a resize" : "after a new host");
        v.LoadFromString(page);
        EXPECT_EQ(v.DocumentHeight(), height);
    }
}

// Handlers that throw (a standard exception or anything else) leave the
// page loaded and the control working: the picture shows as missing, the
// include inserts nothing, the sound is passed over, the click ends.
TEST(HtmlViewer, ThrowingHandlersLeaveTheControlUsable) {
    for (bool standard : {true, false}) {
        Fixture f;
        auto fail = [standard] {
            if (standard) throw std::runtime_error("handler failed");
            throw 42;
        };
        int clicks = 0;
        f.v.OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*&) { fail(); };
        f.v.OnInclude = [&](TObject*, const std::string&, std::unique_ptr<TStringList>,
                            const char*&, int&) { fail(); };
        f.v.OnSoundRequest = [&](TObject*, const std::string&, int, bool) { fail(); };
        f.v.OnHotSpotClick = [&](TObject*, const std::string&, bool&) {
            ++clicks;
            fail();
        };
        std::string page = "<bgsound src=a.mid><a href=#end>go</a> <!--#x-->after<img src=p.bmp "
                           "width=30 height=20>";
        for (int i = 0; i < 40; ++i)
            page += "<p>filler";
        page += "<a name=end>end</a>";
        ASSERT_NO_THROW(f.v.LoadFromString(page));
        f.v.SelectAll();
        EXPECT_EQ(f.v.SelText().substr(0, 8), "go after");
        f.v.Paint();
        // The picture after "go after" (8 + 8*8 = 72): a sunken placeholder.
        EXPECT_EQ(f.host.Pixel(72, 8 + 5), 0x808080u);
        EXPECT_EQ(f.host.Pixel(72 + 15, 8 + 10), 0xFFFFFFu);
        // A failed click neither crosses the control nor follows the link.
        ASSERT_NO_THROW(f.v.MouseDown(10, 10, false));
        ASSERT_NO_THROW(f.v.MouseUp(10, 10));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(f.v.Position(), 0);
        // And the next one is raised again; a working handler then works.
        f.v.MouseDown(10, 10, false);
        f.v.MouseUp(10, 10);
        EXPECT_EQ(clicks, 2);
        f.v.OnHotSpotClick = nullptr;
        f.v.MouseDown(10, 10, false);
        f.v.MouseUp(10, 10);
        EXPECT_EQ(f.v.Position(), f.v.DocumentHeight() - 200);
        ASSERT_NO_THROW(f.v.Clear());
    }
}

} // namespace

namespace {

// background= on a table, a row and a cell: each tiled over its own box,
// the cell's over the row's over the table's, a colour of the cell over a
// picture of the row, and tiles cut at the cell's edge.
TEST(HtmlViewer, TableBackgroundPicturesAreTiled) {
    Fixture f;
    TMemoryStream stream;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        std::vector<uint8_t> bmp = MakeTestBmp(16, 16, src == "blue.bmp" ? 0xFF0000 : 0x00FF00);
        if (src == "halves.bmp")
            for (size_t k = 54; k < 54 + 48 * 8; ++k)
                bmp[k] = 0; // the lower half black
        stream.SetPosition(0);
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
        s = &stream;
    };
    // Table at (8,8), cells 30x20 with 4px spacing: columns at 12, 46, 80,
    // rows at 12 and 36.
    f.v.LoadFromString("<table cellspacing=4 cellpadding=0 background=blue.bmp>"
                       "<tr background=green.bmp><td width=30 height=20>&nbsp;"
                       "<td width=30 height=20 background=halves.bmp>&nbsp;<td width=30 height=20 "
                       "bgcolor=red>&nbsp;"
                       "<tr><td bgcolor=#FFFF00>&nbsp;<td>&nbsp;<td>&nbsp;</table>");
    f.v.Paint();
    struct Case {
        int x, y;
        THtColor colour;
    } cases[] = {
        {10, 10, 0xFF0000},                      // spacing: the table's picture
        {20, 20, 0x00FF00},                      // the row's picture
        {50, 14, 0x00FF00},                      // the cell's own tiles from its top: green,
        {50, 24, 0x000000},                      // black,
        {50, 30, 0x00FF00},                      // green again (a tile cut at 32),
        {50, 33, 0xFF0000},                      // and nothing of it in the spacing below
        {90, 20, 0x0000FF},                      // a cell colour covers the row's picture
        {20, 45, 0x00FFFF},  {60, 45, 0xFF0000}, // a bare cell shows the table's picture
        {200, 45, 0xFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.host.Pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

} // namespace

namespace {

// A page wider than the window scrolls sideways: range and page for the
// bar, keys, the wheel, painting and hit-testing follow the position.
TEST(HtmlViewer, WideContentScrollsSideways) {
    Fixture f;
    f.v.LoadFromString("<p>narrow");
    EXPECT_EQ(f.v.DocumentWidth(), 300);
    EXPECT_EQ(f.host.HScrollRange, 300); // no more than the page: no bar
    EXPECT_TRUE(f.v.KeyDown(0x27, false, false));
    EXPECT_EQ(f.v.HPosition(), 0);

    // A 600px picture from x=8, and the body's margin after it.
    f.v.LoadFromString("<img src=x width=600 height=20><br><a href=L>link</a>");
    EXPECT_EQ(f.v.DocumentWidth(), 616);
    EXPECT_EQ(f.host.HScrollRange, 616);
    EXPECT_EQ(f.host.HScrollPage, 300);
    EXPECT_EQ(f.v.LinkAt(38, 35), "L");
    struct Step {
        int key; // 0: the wheel with shift
        int delta;
        int expect;
    } steps[] = {{0x27, 0, 20}, {0x27, 0, 40}, {0x25, 0, 20}, {0x25, 0, 0},
                 {0x25, 0, 0},  {0, -120, 60}, {0, 240, 0}};
    for (const auto& s : steps) {
        if (s.key)
            EXPECT_TRUE(f.v.KeyDown(s.key, false, false));
        else
            f.v.Wheel(s.delta, true);
        EXPECT_EQ(f.v.HPosition(), s.expect) << s.key << " " << s.delta;
        EXPECT_EQ(f.v.Position(), 0);
    }
    f.v.SetHPosition(4);
    EXPECT_EQ(f.v.LinkAt(38, 35), ""); // document x 42: past the link
    EXPECT_EQ(f.v.LinkAt(34, 35), "L");
    f.v.SetHPosition(10000);
    EXPECT_EQ(f.v.HPosition(), 316);
    EXPECT_EQ(f.host.HScrollPosition, 316);
    f.v.Paint();
    // The placeholder's right edge (document x 607) at the window's 291.
    EXPECT_EQ(f.host.Pixel(291, 8 + 5), 0xE0E0E0u);
    EXPECT_EQ(f.host.Pixel(295, 8 + 5), 0xFFFFFFu);
    // Wide enough again: back to the left, and no bar.
    f.v.SetClientSize(700, 200);
    EXPECT_EQ(f.v.DocumentWidth(), 700);
    EXPECT_EQ(f.v.HPosition(), 0);
    EXPECT_EQ(f.host.HScrollRange, 700);
    EXPECT_EQ(f.host.HScrollPage, 700);
}

} // namespace

// A load after others reuses the storage of the last list: it lays out
// exactly as the same page loaded in a fresh control, whatever was shown
// before (longer, shorter, cleared).
TEST(HtmlViewer, LoadAfterOtherPagesLaysOutAsInAFreshControl) {
    TRandomPages random(11);
    std::vector<std::string> pages(7, "<p>short</p>");
    for (int i = 0; i < 6; ++i)
        pages[static_cast<size_t>(i)] = random.Page().Html;
    // Font ids are the host's, given out in the order fonts are first asked
    // for: their specs are compared.
    auto same = [](Fixture& fa, Fixture& fb) {
        const THtDisplayList &a = fa.v.View().List(), &b = fb.v.View().List();
        auto spec = [](const Fixture& f, int font) {
            return font < 0 ? THtFontSpec() : f.host.Fonts().at(static_cast<size_t>(font));
        };
        if (a.Items.size() != b.Items.size() || a.Height != b.Height || a.Width != b.Width ||
            fa.v.View().Styles().Styles.size() != fb.v.View().Styles().Styles.size())
            return false;
        for (size_t i = 0; i < a.Items.size(); ++i) {
            const THtItem &x = a.Items[i], &y = b.Items[i];
            if (x.Text != y.Text || x.Box != y.Box || x.Baseline != y.Baseline ||
                spec(fa, x.Font) != spec(fb, y.Font) || x.Colour != y.Colour || x.Link != y.Link ||
                x.Picture != y.Picture || x.Type != y.Type || x.Spaces != y.Spaces ||
                x.LineStart != y.LineStart || (x.Node == nullptr) != (y.Node == nullptr))
                return false;
        }
        return true;
    };
    Fixture reused;
    for (size_t i = 0; i < pages.size() * 2; ++i) {
        const std::string& page = pages[(i * 5) % pages.size()];
        if (i % 4 == 3) reused.v.Clear();
        reused.v.LoadFromString(page);
        Fixture fresh;
        fresh.v.LoadFromString(page);
        ASSERT_FALSE(fresh.v.View().List().Items.empty());
        EXPECT_TRUE(same(reused, fresh)) << "load " << i;
    }
}
