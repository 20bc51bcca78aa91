// Document modes and the box properties of blocks, through the test host:
// 16px text advances 8px a byte with a 12px ascent and 4px descent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/htmlview/laid_words.h"

namespace {

struct Place {
    const char* word;
    int left, top;
};

void ExpectPlaces(const std::string& html, const std::vector<Place>& places) {
    THtDisplayList list = Lay(html);
    for (const Place& p : places) {
        const THtItem* it = Word(list, p.word);
        ASSERT_NE(it, nullptr) << html << " / " << p.word;
        EXPECT_EQ(it->Box.Left, p.left) << html << " / " << p.word;
        EXPECT_EQ(it->Box.Top, p.top) << html << " / " << p.word;
    }
}

constexpr const char* kXhtmlTransitional =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

TEST(HtmlModes, TheDoctypeChoosesHowMarginsMeetTheBodyAndCells) {
    struct Case {
        std::string html;
        std::vector<Place> places;
    } cases[] = {
        // Quirks: the paragraph's margin is dropped at the top of the page.
        {"<p>x</p>y", {{"x", 8, 8}, {"y", 8, 40}}},
        // Standards and limited quirks: it collapses with the body's 8px.
        {"<!DOCTYPE html><p>x</p>y", {{"x", 8, 16}, {"y", 8, 48}}},
        {std::string(kXhtmlTransitional) + "<p>x</p>y", {{"x", 8, 16}, {"y", 8, 48}}},
        // A cell keeps its paragraph's margins outside quirks mode: 16px
        // more above the text and 32px more below the table.
        {"<table cellpadding=0 cellspacing=0><tr><td><p>x</table>y", {{"x", 8, 8}, {"y", 8, 24}}},
        {"<!DOCTYPE html><table cellpadding=0 cellspacing=0><tr><td><p>x</table>y",
         {{"x", 8, 24}, {"y", 8, 56}}},
    };
    for (const Case& c : cases)
        ExpectPlaces(c.html, c.places);
}

TEST(HtmlModes, StandardsLinesHoldTheBlockStrut) {
    // A 10px picture alone in a line: the line is 10px high in quirks and
    // limited quirks mode, the block font's 16px in standards mode.
    const std::string line = "<div><img width=10 height=10></div>y";
    ExpectPlaces(line, {{"y", 8, 18}});
    ExpectPlaces(std::string(kXhtmlTransitional) + line, {{"y", 8, 18}});
    ExpectPlaces("<!DOCTYPE html>" + line, {{"y", 8, 24}});
}

TEST(HtmlModes, QuirksLinesHoldTheStrutOnlyWithTheBlocksOwnText) {
    // Lines 30px high in a block; a picture alone (20px) or text of an
    // inline element alone (10px: its own line-height) make the line no
    // higher than themselves outside standards mode; the block's own text
    // brings the 30px along.
    struct Case {
        std::string body;
        int quirksY, standardsY;
    } cases[] = {
        {"<div style='line-height:30px'><img width=10 height=20></div>y", 28, 39},
        {"<div style='line-height:30px'><span style='line-height:10px'>b</span></div>y", 18, 38},
        {"<div style='line-height:30px'>a<span style='line-height:10px'>b</span></div>y", 38, 38},
        {"<div style='line-height:30px'>a <img width=10 height=20></div>y", 39, 39},
    };
    for (const Case& c : cases) {
        ExpectPlaces(c.body, {{"y", 8, c.quirksY}});
        ExpectPlaces(std::string(kXhtmlTransitional) + c.body, {{"y", 8, c.quirksY}});
        ExpectPlaces("<!DOCTYPE html>" + c.body, {{"y", 8, c.standardsY}});
    }
}

TEST(HtmlBoxes, NestedListsTakeNoVerticalMargin) {
    ExpectPlaces("<ul><li>a<ul><li>b</ul></ul>c", {{"a", 48, 8}, {"b", 88, 24}, {"c", 8, 56}});
    ExpectPlaces("<ul><li>a<dl><dt>b</dl></ul>c", {{"a", 48, 8}, {"b", 48, 24}, {"c", 8, 56}});
    ExpectPlaces("<dl><dd>a<dl><dt>b</dl></dl>c", {{"a", 48, 8}, {"b", 48, 24}, {"c", 8, 56}});
    // A list that is not nested keeps its margins.
    ExpectPlaces("x<ul><li>a</ul>c", {{"a", 48, 40}, {"c", 8, 72}});
}

TEST(HtmlBoxes, PaddingBordersAndWidths) {
    struct Case {
        const char* html;
        std::vector<Place> places;
    } cases[] = {
        {"<div style='padding:4px 0 6px 10px'>p</div>q", {{"p", 18, 12}, {"q", 8, 34}}},
        {"<div style='border:2px solid red'>b</div>c", {{"b", 10, 10}, {"c", 8, 28}}},
        // Padding keeps the paragraph's margin from collapsing through.
        {"<div style='padding-top:1px'><p>m</p></div>", {{"m", 8, 25}}},
        {"<div style='border-left:thick dotted;border-top-width:9px'>t</div>", {{"t", 13, 8}}},
        // Widths: 384px of room; auto margins share what is left.
        {"<div style='max-width:100px;margin:0 auto'>w</div>", {{"w", 150, 8}}},
        {"<div style='width:50%;margin-left:auto'>w</div>", {{"w", 200, 8}}},
        {"<div style='width:10px;min-width:50px;margin-left:auto'>w</div>", {{"w", 342, 8}}},
        {"<div style='max-width:1000px;margin:0 auto'>w</div>", {{"w", 8, 8}}},
        // ex of the default serif face (0.448em), rem of the root's font.
        {"<p style='margin-left:2ex'>e", {{"e", 22, 8}}},
        {"<style>html{font-size:20px} p{margin-left:1.5rem}</style><p>r", {{"r", 38, 8}}},
        {"<p style='padding-left:2em;font-size:8px'>h", {{"h", 24, 8}}},
    };
    for (const Case& c : cases)
        ExpectPlaces(c.html, c.places);
}

TEST(HtmlBoxes, BlocksStackAtFractionsOfAPixel) {
    // Margins and paddings add up unrounded; each line lands on the pixel
    // nearest to where it falls (16px lines).
    struct Case {
        const char* html;
        std::vector<Place> places;
    } cases[] = {
        // 8 + 16 + 10.4 = 34.4, + 26.4 = 60.8, + 26.4 = 87.2.
        {"<style>p{margin:0 0 10.4px}</style><p>a<p>b<p>c</p>d",
         {{"b", 8, 34}, {"c", 8, 61}, {"d", 8, 87}}},
        // 1em of 14.4px: 8 + 16 + 14.4 = 38.4, then 68.8.
        {"<div style='font-size:14.4px;line-height:16px'><p>a<p>b<p>c</div>",
         {{"b", 8, 38}, {"c", 8, 69}}},
        // Paddings of 5.85px: 8 + 5.85 = 13.85, 41.55, and 63.4 below.
        {"<div style='padding:5.85px 0'>a</div><div style='padding:5.85px 0'>b</div>c",
         {{"a", 8, 14}, {"b", 8, 42}, {"c", 8, 63}}},
    };
    for (const Case& c : cases)
        ExpectPlaces(c.html, c.places);
}

TEST(HtmlBoxes, SmallCapsDrawLowerCaseAsSmallerCapitals) {
    // Lower case in capitals of 0.7 times the size: 11px, 5px a byte.
    for (const char* html : {"<p style='font-variant:small-caps'>Ab cd",
                             "<p style='font:small-caps 16px serif'>Ab cd"}) {
        THtDisplayList list = Lay(html);
        std::vector<std::string> words;
        std::vector<int> lefts;
        for (const auto& it : list.Items)
            if (it.Type == THtItem::ikText) words.push_back(it.Text), lefts.push_back(it.Box.Left);
        EXPECT_EQ(words, (std::vector<std::string>{"A", "B", "CD"})) << html;
        EXPECT_EQ(lefts, (std::vector<int>{8, 16, 29})) << html;
    }
    ExpectPlaces(
        "<p style='font-variant:small-caps'><span style='font-variant:normal'>ab</span> cd",
        {{"ab", 8, 8}, {"CD", 32, 8}});
}

TEST(HtmlBoxes, BordersAreDrawnInTheirColourRoundTheBox) {
    THtDisplayList list = Lay("<div style='border:2px solid #ff0000;color:#00ff00'>b</div>"
                              "<div style='border-bottom:1px solid'>c</div>");
    std::vector<THtRect> red, green;
    for (const auto& it : list.Items)
        if (it.Type == THtItem::ikFill) (it.Colour == 0x0000FF ? red : green).push_back(it.Box);
    // Top, bottom, left and right of the 384 x 20 border box at (8, 8).
    std::vector<THtRect> expectRed = {
        {8, 8, 392, 10}, {8, 26, 392, 28}, {8, 8, 10, 28}, {390, 8, 392, 28}};
    EXPECT_EQ(red, expectRed);
    // Without a colour of its own a border takes the text's (black here).
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0], (THtRect{8, 44, 392, 45}));
    EXPECT_EQ(list.Items.back().Colour, 0u);
}

TEST(HtmlBoxes, TablesTakeTheBorderTheirStyleGives) {
    // A style's border replaces the table's frame (drawn flat in its
    // colour); the border attribute still frames the cells with 1px.
    struct Case {
        const char* html;
        std::vector<Place> places;
        size_t flat; // fills in the border's colour (red)
    } cases[] = {
        {"<table style='border:2px solid #ff0000' cellspacing=0 cellpadding=0><tr><td>x</table>y",
         {{"x", 10, 10}, {"y", 8, 28}},
         8},
        {"<table border=1 style='border:3px solid #ff0000' cellspacing=0 cellpadding=0><tr><td>x"
         "</table>y",
         {{"x", 12, 12}, {"y", 8, 32}},
         12},
        {"<table border=1 cellspacing=0 cellpadding=0><tr><td>x</table>y",
         {{"x", 10, 10}, {"y", 8, 28}},
         0},
    };
    for (const Case& c : cases) {
        ExpectPlaces(c.html, c.places);
        size_t flat = 0;
        for (const auto& it : Lay(c.html).Items)
            flat += it.Type == THtItem::ikFill && it.Colour == 0x0000FF;
        EXPECT_EQ(flat, c.flat) << c.html;
    }
}

TEST(HtmlBoxes, BackgroundPicturesRepeatAndSitWhereTheStyleSays) {
    THtPictureFn pics = [](const std::string& src) {
        THtPictureInfo p;
        if (src == "p.png") p.Id = 1, p.Width = 10, p.Height = 10;
        return p;
    };
    struct Case {
        const char* style;
        THtRect box;
        int dx, dy;
    } cases[] = {
        // The block's border box is (8, 8)-(392, 24).
        {"background:url(p.png)", {8, 8, 392, 24}, 0, 0},
        {"background:url(p.png) no-repeat right top", {382, 8, 392, 18}, 0, 0},
        {"background:url(p.png) repeat-x 0 100%", {8, 14, 392, 24}, 0, 0},
        {"background-image:url(p.png);background-repeat:repeat-y;background-position:5px 3px",
         {13, 8, 23, 24},
         0,
         7},
        {"background:#fff url(p.png) no-repeat center", {195, 11, 205, 21}, 0, 0},
    };
    for (const Case& c : cases) {
        THtDisplayList list = Lay(std::string("<div style='") + c.style + "'>t</div>", 400, pics);
        const THtItem* tile = nullptr;
        for (const auto& it : list.Items)
            if (it.Type == THtItem::ikPicture && it.Tiled) tile = &it;
        ASSERT_NE(tile, nullptr) << c.style;
        EXPECT_EQ(tile->Box, c.box) << c.style;
        EXPECT_EQ(tile->TileDX, c.dx) << c.style;
        EXPECT_EQ(tile->TileDY, c.dy) << c.style;
        EXPECT_EQ(tile->Picture, 1) << c.style;
    }
}

// The page's own words and the labels controls draw (which are no text of
// the page: neither selected nor copied).
struct Words {
    std::vector<std::string> Page, Labels;
};
Words WordsOf(const THtDisplayList& list) {
    Words w;
    for (const auto& it : list.Items)
        if (it.Type == THtItem::ikText) (it.Marker ? w.Labels : w.Page).push_back(it.Text);
    return w;
}

TEST(HtmlForms, ControlsShowTheirValueAndNoOptionTextLeaks) {
    struct Case {
        const char* html;
        std::vector<std::string> page, labels;
    } cases[] = {
        {"a<select name=s><option>One<option selected>Second one<optgroup><option>Three"
         "</optgroup></select>b",
         {"a", "b"},
         {"Second one"}},
        {"a<select><option>First<option>Next</select>b", {"a", "b"}, {"First"}},
        {"a<button>Search <b>now</b></button>b", {"a", "b"}, {"Search now"}},
        {"a<input type=submit>b<input type=reset value=Clear>c",
         {"a", "b", "c"},
         {"Submit", "Clear"}},
        {"a<input value=abc>b<input type=password value=abc>", {"a", "b"}, {"abc", "***"}},
        {"a<input type=hidden value=secret>b", {"a", "b"}, {}},
        {"a<textarea rows=3>one\ntwo</textarea>b", {"a", "b"}, {"one", "two"}},
    };
    for (const Case& c : cases) {
        Words w = WordsOf(Lay(c.html));
        EXPECT_EQ(w.Page, c.page) << c.html;
        EXPECT_EQ(w.Labels, c.labels) << c.html;
    }
}

TEST(HtmlForms, ALongValueIsCutToTheBox) {
    // 20 columns of 8px: the box's inside holds 28 of the 6px characters.
    std::string value(300000, 'x');
    THtDisplayList list = Lay("<input value=" + value + ">");
    Words w = WordsOf(list);
    ASSERT_EQ(w.Labels.size(), 1u);
    EXPECT_EQ(w.Labels[0], std::string(28, 'x'));
}

TEST(HtmlForms, ControlsTakeTheRoomBrowsersGiveThem) {
    // Controls use a 13.33px font of their own: 6px a byte, 10px above the
    // baseline and 3px below, here. A text box is 20 columns of 8px (0.6em)
    // and 9px more, in 2px of padding and a 2px frame: 177px across, 19px
    // high, reaching 6px below the baseline.
    ExpectPlaces("x<input>y", {{"y", 193, 8}});
    ExpectPlaces("x<input size=5>y", {{"y", 73, 8}});
    ExpectPlaces("<input><br>z", {{"z", 8, 27}});
    // A button: its label (12px) and 16px.
    ExpectPlaces("x<button>Go</button>y", {{"y", 44, 8}});
    // A drop-down: its widest option (30px) and 30px.
    ExpectPlaces("x<select><option>abcde<option selected>a</select>y", {{"y", 76, 8}});
    // A check box and its margins: 20px.
    ExpectPlaces("x<input type=checkbox>y", {{"y", 36, 8}});
    THtDisplayList list = Lay("<input type=checkbox checked>");
    std::vector<THtRect> fills;
    for (const auto& it : list.Items)
        if (it.Type == THtItem::ikFill) fills.push_back(it.Box);
    // The 13px box 4px in from its margin, its inside and the check mark.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].Width(), 13);
    EXPECT_EQ(fills[0].Left, 12);
    EXPECT_EQ(fills[2].Width(), 7);
}

} // namespace
