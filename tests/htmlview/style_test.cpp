// CSS reading and the cascade: which value an element ends up with.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "htmlview/css.h"
#include "htmlview/selectors.h"
#include "htmlview/style.h"
#include "tests/htmlview/random_pages.h"

namespace {

// Runs small pages through the parser and the cascade and compares the computed styles with
// expected values; the later tests read sheets, colours, lengths and numbers without a page. The
// cascade tables go through StyleOf, which builds the page, computes its styles and looks up the
// element with id t through its StyleIndex. FindId searches depth first and returns the first
// match in document order, or null. The descendant test uses SelectorMatches as its reference for
// what the cascade should reach.
const THtNode* FindId(const THtNode& n, const std::string& id) {
    if (const std::string* v = n.Attr("id"); v && *v == id) return &n;
    for (const auto& c : n.Children)
        if (const THtNode* f = FindId(*c, id)) return f;
    return nullptr;
}

// The html must hold an element with id t. Without one the failure is recorded and a default style
// returned, so the caller goes on without reading through null. A caller that also needs the links
// or other page data passes keep.
THtStyle StyleOf(const std::string& html, THtStyledDocument* keep = nullptr) {
    THtDocument d = BuildDocument(html, {});
    THtStyledDocument s = ComputeStyles(d, THtStyleDefaults());
    const THtNode* n = FindId(*d.Root, "t");
    EXPECT_NE(n, nullptr) << html;
    THtStyle st = n ? s.Styles[static_cast<size_t>(n->StyleIndex)] : THtStyle();
    // The move comes after st was copied, because s gives up its contents here.
    if (keep) *keep = std::move(s);
    return st;
}

// Colours hold blue, green and red from the high byte to the low one, so red is 0x0000FF and
// yellow, red with green, is 0x00FFFF.
constexpr THtColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// The cases set two sources of a colour against each other. A class rule beats a tag rule even
// when the tag rule comes later, an id beats a class, the style attribute beats an id, and
// !important in a sheet beats the style attribute. "div p" reaches through the span between them,
// as it asks for any ancestor. Rules that don't match, and those for print, leave the black
// default.
TEST(HtmlStyle, ColourCascade) {
    struct Case {
        const char* html;
        THtColor colour;
    } cases[] = {
        {"<p id=t>x", 0x000000},
        {"<body text=red><p id=t>x", kRed},
        {"<font color=#00ff00><p id=t>x", kGreen},
        {"<font color=00FF00><b id=t>x", kGreen},
        {"<style>p{color:red}</style><p id=t>", kRed},
        {"<style>.c{color:lime} p{color:red}</style><p id=t class='x c'>", kGreen},
        {"<style>#t{color:blue} .c{color:lime}</style><p id=t class=c>", kBlue},
        {"<style>#t{color:blue}</style><p id=t style='color:yellow'>", kYellow},
        {"<style>p{color:blue!important}</style><p id=t style='color:yellow'>", kBlue},
        {"<style>div p{color:red}</style><div><span><p id=t>", kRed},
        {"<style>div p{color:red}</style><p id=t>", 0},
        {"<style>p:hover{color:red} p[x]{color:red}</style><p id=t>", 0},
        {"<style><!-- p{color:rgb(0,0,255)} --></style><p id=t>", kBlue},
        {"<style>/* p{color:red} */ p{color:#f00}</style><p id=t>", kRed},
        {"<style>@media print{p{color:red}} p{color:blue}</style><p id=t>", kBlue},
        {"<body link=red><a id=t href=x>", kRed},
        {"<a href=x><font id=t color=lime>", kGreen},
        {"<style>a:link{color:lime}</style><a id=t href=x>", kGreen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleOf(c.html).Colour, c.colour) << c.html;
}

TEST(HtmlStyle, FontsAndBoxes) {
    struct Case {
        const char* html;
        // Pixels, from a base of 16: 12pt is 12 * 96 / 72 = 16, 9pt is 12, 200% is 32, and 0.5em
        // inside a div of 20px is 10. A font size of 9 lies past the top of the scale and gets its
        // largest step, 48.
        int size;
        // The font shorthand resets what it does not name, so "font: 20px Arial" inside a b
        // element ends the bold. An unreadable "font: x" is dropped and the declarations after it
        // still count.
        bool bold, italic;
        // An em in a margin counts from the element's own font size: with font-size 200%,
        // margin-top 1em is 32, not 16. On the body leftmargin wins over marginwidth (3, not 20),
        // and a value that is no number leaves the default of 8.
        int marginTop, marginLeft;
        THtTextAlign align;
    } cases[] = {
        {"<p id=t>", 16, false, false, 16, 0, taLeft},
        {"<h1 id=t>", 32, true, false, 21, 0, taLeft},
        {"<h3 id=t align=center>", 19, true, false, 19, 0, taCenter},
        {"<font size=1><i id=t>", 10, false, true, 0, 0, taLeft},
        {"<font size=+2><b id=t>", 24, true, false, 0, 0, taLeft},
        {"<font size=9><b id=t>", 48, true, false, 0, 0, taLeft},
        {"<big><big id=t>", 23, false, false, 0, 0, taLeft},
        // Monospace text is 13px; inside monospace text it keeps that size.
        {"<code id=t>", 13, false, false, 0, 0, taLeft},
        {"<code><em><code id=t>", 13, false, true, 0, 0, taLeft},
        {"<pre><tt id=t>", 13, false, false, 0, 0, taLeft},
        {"<center><p id=t>", 16, false, false, 16, 0, taCenter},
        {"<blockquote id=t>", 16, false, false, 16, 40, taLeft},
        {"<dd id=t>", 16, false, false, 0, 40, taLeft},
        {"<p id=t style='font: x; font-size:12pt; font-weight:bold; margin:3px 4px'>", 16, true,
         false, 3, 4, taLeft},
        {"<p id=t style='font-size:200%;margin-top:1em;font-style:italic;text-align:right'>", 32,
         false, true, 32, 0, taRight},
        {"<div style='font-size:20px'><span id=t style='font-size:0.5em'>", 10, false, false, 0, 0,
         taLeft},
        {"<style>.big{font-size:x-large}</style><p id=t class=big>", 24, false, false, 24, 0,
         taLeft},
        {"<p id=t style='font: italic bold 9pt/12pt Verdana, sans-serif'>", 12, true, true, 12, 0,
         taLeft},
        {"<b><span id=t style='font: 20px Arial'>", 20, false, false, 0, 0, taLeft},
        // Monospaced text is 13px, also inside other monospaced text.
        {"<code id=t>", 13, false, false, 0, 0, taLeft},
        {"<code><em><code id=t>", 13, false, true, 0, 0, taLeft},
        {"<pre><tt id=t>", 13, false, false, 0, 0, taLeft},
        // Page margins as attributes of the body; style rules come over them.
        {"<body id=t leftmargin=0 topmargin=0>", 16, false, false, 0, 0, taLeft},
        {"<body id=t marginwidth=20 marginheight=5 leftmargin=3>", 16, false, false, 5, 3, taLeft},
        {"<body id=t marginwidth=x>", 16, false, false, 8, 8, taLeft},
        {"<style>body{margin:2px}</style><body id=t leftmargin=30 topmargin=30>", 16, false, false,
         2, 2, taLeft},
    };
    for (const auto& c : cases) {
        THtStyle s = StyleOf(c.html);
        EXPECT_EQ(s.FontSizePx, c.size) << c.html;
        EXPECT_EQ(s.Bold, c.bold) << c.html;
        EXPECT_EQ(s.Italic, c.italic) << c.html;
        EXPECT_EQ(s.MarginTop, c.marginTop) << c.html;
        EXPECT_EQ(s.MarginLeft, c.marginLeft) << c.html;
        EXPECT_EQ(s.Align, c.align) << c.html;
    }
}

// FontFace is one comma-separated string in order of preference, with generic families replaced by
// real faces: sans-serif becomes Arial. Duplicates are found with regard to case, so Arial and
// arial both stay, while empty names and a name of 32 characters are left out.
TEST(HtmlStyle, FacesDecorationAndLinks) {
    EXPECT_EQ(StyleOf("<font face=\"Verdana, sans-serif\"><b id=t>").FontFace, "Verdana,Arial");
    EXPECT_EQ(StyleOf("<pre id=t>").FontFace, "DejaVu Sans Mono,Courier New");
    // The generic monospace: the system's face first, Courier New where
    // there is none.
    EXPECT_EQ(StyleOf("<p id=t style='font-family: monospace, Arial'>").FontFace,
              "DejaVu Sans Mono,Courier New,Arial");
    // Monospace stands for two faces, but Courier New is already in the list, so only the other
    // one is added.
    EXPECT_EQ(StyleOf("<p id=t style='font-family: \"Courier New\", monospace'>").FontFace,
              "Courier New,DejaVu Sans Mono");
    EXPECT_EQ(StyleOf("<p id=t style='font: 12px \"Comic Sans MS\", cursive'>").FontFace,
              "Comic Sans MS");
    // Each name once, none longer than a face name can be, the first 16.
    EXPECT_EQ(
        StyleOf("<font face=' Arial ,arial,,Arial, \"" + std::string(32, 'x') + "\",x'><b id=t>")
            .FontFace,
        "Arial,arial,x");
    // Of 3000 different names only Face0 to Face15 may remain, whether they come from the
    // attribute or from a rule; the serif at the end of the rule falls past the limit too.
    std::string many, first16;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "Face" + std::to_string(i);
        many += name + ", ";
        if (i < 16) first16 += (i ? "," : "") + name;
    }
    EXPECT_EQ(StyleOf("<font face='" + many + "'><b id=t>").FontFace, first16);
    EXPECT_EQ(StyleOf("<style>p{font-family:" + many + "serif}</style><p id=t>").FontFace, first16);
    EXPECT_EQ(StyleOf("<pre id=t>").WhiteSpace, wsPre);
    EXPECT_EQ(StyleOf("<tt id=t>").FontFace, "DejaVu Sans Mono,Courier New");
    EXPECT_TRUE(StyleOf("<u><span id=t>").Underline);
    EXPECT_TRUE(StyleOf("<strike id=t>").StrikeOut);
    EXPECT_TRUE(StyleOf("<span id=t style='text-decoration:underline'>").Underline);
    THtStyledDocument doc;
    // Link is an index into Links in document order, so the second anchor has 1. The href is
    // stored as written, with its fragment. An anchor without an href is no link and has -1.
    THtStyle a = StyleOf("<a href=one>1</a><a id=t href='two.htm#x'>2</a>", &doc);
    ASSERT_EQ(doc.Links.size(), 2u);
    EXPECT_EQ(a.Link, 1);
    EXPECT_EQ(doc.Links[1], "two.htm#x");
    EXPECT_TRUE(a.LinkUnderline);
    // The underline of links is kept apart from Underline, and a sheet can take it away with
    // text-decoration: none.
    EXPECT_FALSE(StyleOf("<style>a{text-decoration:none}</style><a id=t href=x>").LinkUnderline);
    EXPECT_EQ(StyleOf("<a name=x id=t>").Link, -1);
    EXPECT_EQ(StyleOf("<ol><li id=t>").ListStyle, lsDecimal);
    EXPECT_EQ(StyleOf("<ul><li><ul><li id=t>").ListStyle, lsCircle);
    EXPECT_EQ(StyleOf("<ol type=I><li id=t>").ListStyle, lsUpperRoman);
    EXPECT_EQ(StyleOf("<title id=t>").Display, dsNone);
    // Tables keep the family around them but not its size or weight.
    THtStyle inTable = StyleOf("<font size=1 face=Arial><b><table><tr><td id=t>x</table>");
    EXPECT_EQ(inTable.FontSizePx, 16);
    EXPECT_FALSE(inTable.Bold);
    EXPECT_EQ(inTable.FontFace, "Arial");
    // A cell is centred vertically by default, and a valign on its row reaches it.
    EXPECT_EQ(StyleOf("<table><tr><td id=t>").VAlign, vaMiddle);
    EXPECT_EQ(StyleOf("<table><tr valign=top><td id=t>").VAlign, vaTop);
    EXPECT_EQ(StyleOf("<table><tr><td id=t nowrap>").WhiteSpace, wsNoWrap);
    THtStyle cell = StyleOf("<table><tr><td id=t bgcolor=yellow>");
    EXPECT_TRUE(cell.HasBackground);
    EXPECT_EQ(cell.Background, kYellow);
}

// Rules reach the elements that the chain of their selectors, read up
// each element's ancestors, picks: on random pages with rules of one to
// four steps, each rule alone gives its margin to just those elements.
void CollectElements(const THtNode& n, std::vector<const THtNode*>& out) {
    // Text nodes are passed over; elements count with or without an id, since the test below
    // compares them all.
    if (n.Type == THtNode::nkElement) out.push_back(&n);
    for (const auto& c : n.Children)
        CollectElements(*c, out);
}

TEST(HtmlStyle, DescendantRulesReachTheElementsTheirChainsPick) {
    const char* selectors[] = {"p",
                               "b",
                               "td b",
                               "table td",
                               "ul li",
                               "ul ul li",
                               "body table td b",
                               "center p b",
                               "li b",
                               "td td",
                               "html body p",
                               "dl dd b",
                               "pre b",
                               "a b",
                               "td p b i",
                               "ul li li",
                               "div.c b",
                               "table p",
                               "h2 b",
                               "tr td td"};
    TRandomPages pages(5);
    for (int round = 0; round < 30; ++round) {
        // The wrapper gives "div.c b" a class to find; it stays open, so the random pages land
        // inside it.
        std::string html = "<div class=c>";
        for (int k = 0; k < 4; ++k)
            html += pages.Page().Html;
        for (const char* selector : selectors) {
            // The margin serves as a mark: margins are not inherited, so an element with 777 was
            // reached by the rule itself and not through its parent. The rule stands alone in its
            // sheet, so no other selector in it can hide a miss.
            std::string rule = "<style>" + std::string(selector) + "{margin-left:777px}</style>";
            THtDocument doc = BuildDocument(rule + html, {});
            std::vector<THtRule> rules;
            // The rule is parsed again from the text the document kept, so the reference and the
            // cascade work from the same sheet. It comes first in the html, hence index 0.
            ParseStyleSheet(doc.StyleSheets.at(0).Text, rules);
            ASSERT_EQ(rules.size(), 1u) << selector;
            THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
            std::vector<const THtNode*> elements;
            CollectElements(*doc.Root, elements);
            for (const THtNode* n : elements) {
                bool picked = SelectorMatches(rules[0].Chain, *n);
                bool reached = styles.Styles[static_cast<size_t>(n->StyleIndex)].MarginLeft == 777;
                EXPECT_EQ(reached, picked) << selector << " on <" << n->Tag << "> in " << html;
            }
        }
    }
}

TEST(HtmlStyle, BodyColoursPaintThePage) {
    THtDocument d = BuildDocument("<body bgcolor=#FFFFF0 background=paper.gif link=lime>", {});
    THtStyledDocument s = ComputeStyles(d, THtStyleDefaults());
    EXPECT_TRUE(s.HasBodyBackground);
    // The bytes change places: #FFFFF0 has red FF, green FF and blue F0, which gives 0xF0FFFF.
    EXPECT_EQ(s.BodyBackground, 0xF0FFFFu);
    EXPECT_EQ(s.BodyPicture, "paper.gif");
    EXPECT_EQ(s.LinkColour, kGreen);
    THtDocument d2 = BuildDocument("<style>body{background:#000080 url(x.gif)}</style>", {});
    THtStyledDocument s2 = ComputeStyles(d2, THtStyleDefaults());
    EXPECT_TRUE(s2.HasBodyBackground);
    EXPECT_EQ(s2.BodyBackground, 0x800000u);
}

// #123456 becomes 0x563412, as red goes to the low byte; the leading # may be missing, but five
// digits are refused. A bare 7 counts as pixels, 12pt is 12 * 96 / 72 = 16, and 1e400px is too
// large for a double and yields no length at all.
TEST(HtmlCss, ColoursAndLengths) {
    struct C {
        const char* text;
        bool ok;
        THtColor c;
    } colours[] = {{"#fff", true, 0xFFFFFF},
                   {"#123456", true, 0x563412},
                   {"123456", true, 0x563412},
                   {"Navy", true, 0x800000},
                   {"rgb(255, 0, 0)", true, 0x0000FF},
                   {"rgb(100%,0%,0%)", true, 0x0000FF},
                   {"#12345", false, 0},
                   {"nocolour", false, 0},
                   {"", false, 0}};
    for (const auto& c : colours) {
        THtColor got = 0;
        EXPECT_EQ(ParseColour(c.text, got), c.ok) << c.text;
        // For text that is refused only the return value counts; nothing is asked of the colour.
        if (c.ok) {
            EXPECT_EQ(got, c.c) << c.text;
        }
    }
    struct L {
        const char* text;
        THtLength::Kind unit;
        double value;
    } lengths[] = {{"10px", THtLength::Px, 10},     {"12pt", THtLength::Px, 16},
                   {"1in", THtLength::Px, 96},      {"2em", THtLength::Em, 2},
                   {"50%", THtLength::Percent, 50}, {"auto", THtLength::Auto, 0},
                   {"7", THtLength::Px, 7},         {"x", THtLength::None, 0},
                   {"1e400px", THtLength::None, 0}};
    for (const auto& l : lengths) {
        THtLength got = ParseLength(l.text);
        EXPECT_EQ(got.Unit, l.unit) << l.text;
        if (l.unit != THtLength::None) {
            EXPECT_NEAR(got.Value, l.value, 0.01) << l.text;
        }
    }
}

// Sheets are read as browsers read them: at-rules without a block end at
// their semicolon, blocks at the brace no string holds, @media blocks
// apply when their query holds, the rest of the at-rules are passed over.
TEST(HtmlCss, SheetsAreReadAsBrowsersReadThem) {
    // A stray closing brace does not swallow the rule after it, and a brace inside a string does
    // not end a block. An unknown pseudo-class drops its whole list, so "p:frobnicate, i" leaves
    // nothing, while "p:hover, i" keeps the i. A rule with an empty block is not kept.
    struct Case {
        const char* Sheet;
        std::vector<std::string> Selectors; // the subjects' tags of the rules kept, in order
    } cases[] = {
        {"@import \"a.css\"; p { color: red }", {"p"}},
        {"@charset \"utf-8\"; b { color: red } i { x: \"}\"; color: red }", {"b", "i"}},
        {"<!-- p { color: red } -->", {"p"}},
        {"p { color: red } } b { color: red }", {"p", "b"}},
        {"@media screen { p { color: red } @media print { i { color: red } } } b { color: red }",
         {"p", "b"}},
        {"@media print { p { color: red } } b { color: red }", {"b"}},
        {"@font-face { font-family: x; src: url(x.ttf) } b { color: red }", {"b"}},
        {"@supports (display: grid) { p { color: red } } b { color: red }", {"b"}},
        {"p:frobnicate, i { color: red } b { color: red }", {"b"}},
        {"p:hover, i { color: red }", {"i"}},
        {"p {} b { color: red }", {"b"}},
        {"p { background: url(data:image/png;base64,AAAA) } b { color: red }", {"p", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<THtRule> rules;
        ParseStyleSheet(c.Sheet, rules);
        std::vector<std::string> got;
        got.reserve(rules.size());
        // The subject is the last step of a chain, the element the rule styles.
        for (const THtRule& r : rules)
            got.push_back(r.Chain.back().Tag);
        EXPECT_EQ(got, c.Selectors) << c.Sheet;
    }
    // A url holding a semicolon stays whole; one of a linked sheet is resolved.
    std::vector<THtRule> rules;
    THtSheetContext cx;
    // Relative urls count from the sheet's folder: "../img/b.png" from css/ is img/b.png. The
    // value comes back with double quotes, whatever quotes the sheet had.
    cx.Base = "css/site.css";
    ParseStyleSheet("p { background: url(data:image/png;base64,AAAA); color: red }"
                    "b { background: url('../img/b.png') no-repeat }",
                    rules, cx);
    ASSERT_EQ(rules.size(), 2u);
    ASSERT_EQ(rules[0].Decls.size(), 2u);
    EXPECT_EQ(rules[0].Decls[0].Value,
              "url(\"data:image/png;base64,AAAA\")"); // a scheme: as written
    EXPECT_EQ(rules[1].Decls[0].Value, "url(\"img/b.png\") no-repeat");
}

// Imports are followed in their place, up to a depth, each from the
// importing sheet's own place.
TEST(HtmlCss, ImportsAreFollowedInTheirPlace) {
    std::vector<std::string> asked;
    THtSheetContext cx;
    // The callback receives the url already resolved and fills in the sheet's text. From
    // css/a.css, 'sub/b.css' becomes css/sub/b.css; that sheet's own 'b.css' resolves to the same
    // url, so it imports itself and only the depth limit ends the chain.
    cx.Import = [&](const std::string& url, std::string& text) {
        asked.push_back(url);
        text = url == "css/a.css" ? "@import 'sub/b.css'; a { color: red }"
                                  : "@import 'b.css'; b { color: red }"; // imports itself
        return true;
    };
    std::vector<THtRule> rules;
    ParseStyleSheet("@import url(css/a.css); p { color: red }", rules, cx);
    ASSERT_EQ(asked.size(), static_cast<size_t>(htMaxImportDepth));
    EXPECT_EQ(asked[0], "css/a.css");
    EXPECT_EQ(asked[1], "css/sub/b.css");
    EXPECT_EQ(asked[2], "css/sub/b.css");
    // Imported rules come before those of the sheet that imports them, so p, from the outermost
    // sheet, is last and the a of css/a.css stands just before it.
    EXPECT_EQ(rules.back().Chain.back().Tag, "p");
    EXPECT_EQ(rules[rules.size() - 2].Chain.back().Tag, "a");
}

// ReadNumber must give strtod's value, to the bit, and stop where it stops.
TEST(HtmlCss, NumbersReadAsStrtodReadsThem) {
    // In "1em", "3e+" and "3e-x" no digits follow the e, so the number ends before it and the e
    // belongs to the unit. Sixty 3s hold more digits than a double can, so the result must be
    // rounded just as strtod rounds it.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+7",
                                      "12px",
                                      "0.5em",
                                      ".75",
                                      "5.",
                                      "-.5%",
                                      "1.2.3",
                                      "1e3",
                                      "1em",
                                      "2E-1",
                                      "0x1A",
                                      " 4",
                                      "0.5em",
                                      "3e+",
                                      "3e-x",
                                      "3E+2px",
                                      "3ex",
                                      "-",
                                      ".",
                                      "+-1",
                                      "inf",
                                      "nan",
                                      "",
                                      "abc",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "99999999999999.9",
                                      "3.141592653589793238",
                                      std::string(60, '3'),
                                      "0." + std::string(40, '9') + "em"};
    // Decimals of every length and scale a sheet might hold.
    unsigned long long x = 88172645463325252ull;
    for (int i = 0; i < 3000; ++i) {
        // Each value is computed from the last, and the start is fixed, so every run tests the
        // same texts.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The remainder has at most 15 digits, and the cut keeps between 1 and 15 of them; substr
        // simply stops early when there are fewer.
        std::string digits = std::to_string(x % 1000000000000000ull).substr(0, 1 + x % 15);
        // The point may fall before the first digit or after the last: 123 can become .123, 1.23,
        // 12.3 or 123. with nothing behind it.
        size_t point = (x >> 20) % (digits.size() + 1);
        std::string sign = (x >> 40) % 3 == 0 ? "-" : "";
        texts.push_back(sign + digits.substr(0, point) + "." + digits.substr(point) + "px");
    }
    for (const std::string& t : texts) {
        char* wantEnd = nullptr;
        char* gotEnd = nullptr;
        double want = std::strtod(t.c_str(), &wantEnd);
        double got = ReadNumber(t.c_str(), &gotEnd);
        // Comparing the bits tells -0 from 0 and lets a NaN equal the same NaN, which comparing
        // the doubles would not do.
        EXPECT_EQ(std::bit_cast<uint64_t>(want), std::bit_cast<uint64_t>(got))
            << t << ": " << want << " " << got;
        // The ends are compared as offsets into the text, so a failure prints a count of
        // characters; text without a number must give 0.
        EXPECT_EQ(gotEnd - t.c_str(), wantEnd - t.c_str()) << t;
    }
}

} // namespace
