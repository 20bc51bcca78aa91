// Client-side image maps: shapes, map lookup, and clicks through the control.
#include <gtest/gtest.h>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/imagemap.h"
#include "htmlview/testhost.h"

namespace {

TEST(HtImageMap, CoordsAreReadAsTheErasPagesWriteThem) {
    struct Case {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"0,0,50,20", {0, 0, 50, 20}},
        {" 1 , 2 ,3,4 ", {1, 2, 3, 4}},
        {"10 20 30", {10, 20, 30}},
        {"10px,20px;5", {10, 20, 5}},
        {"-5,+6,.5,7.25", {-5, 6, 0.5, 7.25}},
        {"1..2,-,x3", {1, 0.2, 3}},
        {"", {}},
        {"abc", {}},
        {"1e999999", {1, 999999}}, // no exponents: digits and a point only
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAreaCoords(c.text), c.want) << c.text;
    std::string huge;
    for (int i = 0; i < 30000; ++i)
        huge += "1,";
    EXPECT_EQ(ParseAreaCoords(huge).size(), htMaxAreaCoords);
}

// The map of a page's first <map>.
struct MapOf {
    THtDocument doc;
    THtImageMaps maps;
    explicit MapOf(const std::string& areas) {
        doc = BuildDocument("<img usemap=#m><map name=m>" + areas + "</map>", nullptr);
        maps.Build(*doc.Root);
    }
    // The href of the area at the point, "-" for an area without a link,
    // "" for none.
    std::string At(double x, double y) const {
        const THtMapArea* a = maps.Find("#m")->AreaAt(x, y);
        return !a ? "" : a->Href ? *a->Href : "-";
    }
};

TEST(HtImageMap, PointsAgainstShapes) {
    MapOf m("<area shape=rect coords='10,10,20,20' href=r>"
            "<area shape=RECT coords='40,20,30,10' href=back>" // corners the other way round
            "<area shape=circle coords='60,15,5' href=c>"
            // An L: the notch at its bottom right is outside.
            "<area shape=poly coords='0,30 20,30 20,40 10,40 10,50 0,50' href=l>"
            // A five-pointed star drawn in one stroke: its centre is outside.
            "<area shape=polygon coords='50,30,56,48,41,37,59,37,44,48' href=star>"
            "<area shape=rect coords='100,0,110' href=short>"   // too few numbers: takes nothing
            "<area shape=oval coords='120,0,130,10' href=oval>" // unknown: a rect
            "<area coords='140,0,150,10' href=plain>"           // none: a rect
            "<area shape=circle coords='200,0,0' href=dot>"     // no radius: nothing
            "<area shape=rect coords='70,0,90,10' nohref>"
            "<area shape=rect coords='70,0,90,10' href=under>"   // below the nohref one
            "<area shape=rect coords='0,60,10,70'>"              // no href: no link either
            "<area shape=rect coords='15,15,25,25' href=second>" // overlaps r: r comes first
            "<area shape=default href=rest>");
    struct Case {
        double x, y;
        const char* want;
    } cases[] = {
        {10, 10, "r"},      {19.9, 19.9, "r"}, {20, 15, "second"}, {15, 20, "second"},
        {9.9, 10, "rest"},  {30, 10, "back"},  {39, 19, "back"},   {40, 15, "rest"},
        {60, 15, "c"},      {65, 15, "c"},     {60, 10, "c"},      {64, 19, "rest"},
        {65.1, 15, "rest"}, {5, 35, "l"},      {15, 35, "l"},      {5, 45, "l"},
        {15, 45, "rest"},   {25, 35, "rest"},  {50, 34, "star"},   {45.5, 46, "star"},
        {50, 40, "rest"},   {105, 5, "rest"},  {125, 5, "oval"},   {145, 5, "plain"},
        {200, 0, "rest"},   {80, 5, "-"},      {5, 65, "-"},       {22, 22, "second"},
        {500, 500, "rest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.At(c.x, c.y), c.want) << c.x << "," << c.y;

    // Without a default, a point in no area is in none; a default first
    // takes every point.
    MapOf plain("<area shape=rect coords='0,0,10,10' href=a>");
    EXPECT_EQ(plain.At(5, 5), "a");
    EXPECT_EQ(plain.At(10, 5), "");
    MapOf first("<area shape=default nohref><area shape=rect coords='0,0,10,10' href=a>");
    EXPECT_EQ(first.At(5, 5), "-");
}

TEST(HtImageMap, MapsAreFoundByTheirNames) {
    THtDocument doc = BuildDocument(
        "<map name=Nav><area href=a coords='0,0,1,1'></map>"
        "<map name=nav><area href=b coords='0,0,1,1'><div><area href=c coords='0,0,1,1'></div>"
        "<a shape=rect coords='0,0,1,1' href=d>d</a><a href=notarea>x</a></map>"
        "<map id=byid><area href=e coords='0,0,1,1'><map name=inner><area href=f "
        "coords='0,0,1,1'></map></map>"
        "<map name=Nav><area href=dup coords='0,0,1,1'></map>",
        nullptr);
    THtImageMaps maps;
    maps.Build(*doc.Root);
    auto first = [&](const std::string& use) {
        const THtImageMap* m = maps.Find(use);
        if (!m) return std::string("(none)");
        std::string hrefs;
        for (const THtMapArea& a : m->Areas)
            hrefs += (a.Href ? *a.Href : "-") + " ";
        return hrefs;
    };
    struct Case {
        const char* usemap;
        const char* want;
    } cases[] = {
        {"#Nav", "a "},     // the first of a name
        {"#nav", "b c d "}, // exact before case-blind; areas in a map's blocks and <a coords> count
        {"#NAV", "a "},     // case-blind: the first
        {"nav", "b c d "},  // no '#': the name itself
        {"book.htm#nav", "b c d "},
        {"# nav ", "b c d "},
        {"#byid", "e "}, // an inner map keeps its own areas
        {"#inner", "f "},
        {"#missing", "(none)"},
        {"#", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(first(c.usemap), c.want) << c.usemap;
}

// A 20x10 picture with a map, at the page's top left; clicks recorded.
struct Page {
    THtTestHost host{300, 200};
    THTMLViewer v;
    std::vector<std::string> clicks;
    bool handle = true;
    std::vector<uint8_t> bmp = MakeTestBmp(20, 10, 0x00FF00);
    TMemoryStream stream;
    Page() {
        v.SetClientSize(300, 200);
        v.SetHost(&host);
        v.OnHotSpotClick = [this](TObject*, const std::string& src, bool& handled) {
            clicks.push_back(src);
            handled = handle;
        };
        v.OnImageRequest = [this](TObject*, const std::string& src, TMemoryStream*& s) {
            if (src != "nav.bmp") return;
            stream.SetPosition(0);
            stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
            s = &stream;
        };
    }
    // The box of the n-th picture drawn.
    THtRect Picture(int n = 0) {
        for (const THtItem& it : v.View().List().Items)
            if (it.Type == THtItem::ikPicture && n-- == 0) return it.Box;
        ADD_FAILURE() << "no picture";
        return {};
    }
    void Click(int x, int y) {
        v.MouseDown(x, y, false);
        v.MouseUp(x, y);
    }
};

const char* const kMap = "<map name=nav><area shape=rect coords='0,0,10,10' href=left.htm>"
                         "<area shape=rect coords='10,0,15,10' nohref><area shape=circle "
                         "coords='17,5,3' href=#end></map>";

TEST(HtImageMap, ClickingAnAreaRaisesTheLinkEvent) {
    Page p;
    p.v.htOptions = htOverLinksActive;
    std::string page = std::string("<p><img src=nav.bmp usemap=#nav border=0>") + kMap;
    for (int i = 0; i < 40; ++i)
        page += "<p>filler";
    page += "<p><a name=end>end</a>";
    p.v.LoadFromString(page);
    THtRect r = p.Picture();
    ASSERT_EQ(r.Width(), 20);
    ASSERT_EQ(r.Height(), 10);
    EXPECT_EQ(p.v.LinkAt(r.Left + 2, r.Top + 2), "left.htm");
    EXPECT_EQ(p.v.LinkAt(r.Left + 12, r.Top + 2), ""); // nohref
    EXPECT_EQ(p.v.LinkAt(r.Left + 17, r.Top + 5), "#end");

    // Over an area: the hand, and no hovered text link.
    p.v.MouseMove(r.Left + 2, r.Top + 2);
    EXPECT_EQ(p.host.Cursor, hcHand);
    EXPECT_EQ(p.v.View().HoverLink(), -1);
    p.v.MouseMove(r.Left + 12, r.Top + 2);
    EXPECT_EQ(p.host.Cursor, hcArrow);
    p.v.MouseMove(r.Left + 19, r.Top + 1); // in the picture, outside the circle
    EXPECT_EQ(p.host.Cursor, hcArrow);

    p.Click(r.Left + 2, r.Top + 2);
    p.Click(r.Left + 12, r.Top + 2); // nohref: nothing
    p.Click(r.Left + 19, r.Top + 1); // no area: nothing
    // Pressed on one area and released on another: no click.
    p.v.MouseDown(r.Left + 2, r.Top + 2, false);
    p.v.MouseUp(r.Left + 17, r.Top + 5);
    std::vector<std::string> want = {"left.htm"};
    EXPECT_EQ(p.clicks, want);

    // "#name" not handled: the viewer goes to the anchor itself.
    p.handle = false;
    p.Click(r.Left + 17, r.Top + 5);
    ASSERT_EQ(p.clicks.size(), 2u);
    EXPECT_EQ(p.clicks.back(), "#end");
    EXPECT_GT(p.v.Position(), 0);
}

TEST(HtImageMap, AScaledPictureMapsThePointBack) {
    Page p;
    // Drawn at 100x50: five times as wide, five times as high.
    p.v.LoadFromString(std::string("<img src=nav.bmp usemap=#nav width=100 height=50>") + kMap);
    THtRect r = p.Picture();
    ASSERT_EQ(r.Width(), 100);
    ASSERT_EQ(r.Height(), 50);
    struct Case {
        int dx, dy;
        const char* want;
    } cases[] = {
        {0, 0, "left.htm"}, {49, 49, "left.htm"}, {50, 10, ""}, {74, 10, ""},
        {85, 25, "#end"},   {99, 25, "#end"},     {99, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.v.LinkAt(r.Left + c.dx, r.Top + c.dy), c.want) << c.dx << "," << c.dy;
    // Drawn smaller, by a percentage of the width: the same areas.
    p.v.LoadFromString(std::string("<img src=nav.bmp usemap=#nav width='5%' height=5>") + kMap);
    r = p.Picture();
    ASSERT_EQ(r.Width(), 14); // 5% of the 284-pixel column
    EXPECT_EQ(p.v.LinkAt(r.Left + 6, r.Top + 4), "left.htm");
    EXPECT_EQ(p.v.LinkAt(r.Left + 8, r.Top + 4), ""); // 8 * 20/14 = 11.4: the nohref area
}

TEST(HtImageMap, ThePicturesOwnLinkStillWorks) {
    Page p;
    // In a link: outside every area the link applies, an area takes its
    // place (a nohref one too); without a usemap, or with one naming no
    // map, the picture is the link as before.
    p.v.LoadFromString(std::string("<a href=outer.htm><img src=nav.bmp usemap=#nav border=0></a>"
                                   "<a href=plain.htm><img src=nav.bmp border=0></a>"
                                   "<a href=lost.htm><img src=nav.bmp usemap=#nowhere border=0></a>"
                                   "<img src=nav.bmp usemap=#nowhere border=0>") +
                       kMap);
    THtRect a = p.Picture(0), b = p.Picture(1), c = p.Picture(2), d = p.Picture(3);
    EXPECT_EQ(p.v.LinkAt(a.Left + 2, a.Top + 2), "left.htm");
    EXPECT_EQ(p.v.LinkAt(a.Left + 12, a.Top + 2), "");
    EXPECT_EQ(p.v.LinkAt(a.Left + 19, a.Top + 1), "outer.htm");
    EXPECT_EQ(p.v.LinkAt(b.Left + 2, b.Top + 2), "plain.htm");
    EXPECT_EQ(p.v.LinkAt(c.Left + 2, c.Top + 2), "lost.htm");
    EXPECT_EQ(p.v.LinkAt(d.Left + 2, d.Top + 2), "");
    p.v.MouseMove(a.Left + 19, a.Top + 1);
    EXPECT_EQ(p.host.Cursor, hcHand);
    EXPECT_GE(p.v.View().HoverLink(), 0); // the picture's link is hovered as before
    p.Click(a.Left + 2, a.Top + 2);
    p.Click(a.Left + 19, a.Top + 1);
    p.Click(b.Left + 2, b.Top + 2);
    p.Click(d.Left + 2, d.Top + 2);
    std::vector<std::string> want = {"left.htm", "outer.htm", "plain.htm"};
    EXPECT_EQ(p.clicks, want);

    // A new page drops the old maps.
    p.v.LoadFromString("<img src=nav.bmp usemap=#nav border=0>");
    THtRect e = p.Picture();
    EXPECT_EQ(p.v.LinkAt(e.Left + 2, e.Top + 2), "");
}

} // namespace
