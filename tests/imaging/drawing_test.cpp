// The page painter on pixels, with the deterministic text device so that
// every position is known exactly (the same test runs natively and under
// wine; the GDI text path has its own test).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "imaging_fixtures.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/imaging/surfaces.h"
#include "reader/pixels/imageclass.h"

using namespace fixtures;

namespace {

// Cells hold red in byte 2 and blue in byte 0, while a style's font colour is a COLORREF with red
// in byte 0: 0x0000FF in a style paints as Red here.
constexpr TCell White = 0x00FFFFFF;
constexpr TCell Red = 0x00FF0000;
constexpr TCell Blue = 0x000000FF;
constexpr TCell Green = 0x0000FF00;

// A picture of one colour, appended to Images; returns its index.
uint16_t AddPicture(int32_t W, int32_t H, TCell Colour, int32_t Baseline = 0, uint8_t Overlap = 0) {
    // The picture goes through the stream form that AddImage reads, with its cells compressed,
    // rather than straight into Images. AddImage appends, so the new picture's index is the last
    // one.
    auto s = MemStream(ImageEntry(
        Baseline, Overlap, W, H,
        Bz2(StoredCells(uint32_t(W), uint32_t(H), std::vector<uint32_t>(size_t(W * H), Colour)))));
    AddImage(*s);
    return uint16_t(Images.size() - 1);
}

TStyle MakeStyle(uint8_t Kind, const std::string& Link, int32_t Colour = 0) {
    TStyle s;
    s.Kind = Kind;
    if (Kind == skChar) {
        SetFontName(s.Font, "Body");
        s.Font.Size = 9; // 12 pixels
        s.Font.Colour = Colour;
    }
    s.LinkText = Link;
    return s;
}

// Height decides whether a line still fits on the page, while Ascent and Descent place the
// baseline and the next line, so tests can set them apart.
std::unique_ptr<TLine> Line(uint8_t Align, const std::vector<std::pair<uint16_t, uint16_t>>& Items,
                            int32_t Height = 20, int32_t Ascent = 15, int32_t Descent = 5) {
    auto line = std::make_unique<TLine>(Align);
    for (auto [code, style] : Items)
        line->Items.emplace_back(code, style);
    line->Height = Height;
    line->Ascent = Ascent;
    line->Descent = Descent;
    return line;
}

// Gives each test a white 400 by 450 surface with fixed text widths, an empty link map and a small
// set of styles and pictures. Images, Anchors, the styles and PageSurface are shared by all tests,
// so SetUp prepares them afresh and TearDown resets them.
struct Painter : ::testing::Test {
    std::unique_ptr<TSurface> surface;
    std::unique_ptr<T2D> map;
    uint16_t text = 0, linkText = 0, linkPicture = 0, redText = 0;
    uint16_t full = 0, bar100 = 0, dot = 0, link19 = 0, link20 = 0, glyph = 0;

    void SetUp() override {
        InitStyles();
        ClearImages();
        // An anchor page number item refers to these by index: code 0 shows 41, code 1 shows -7.
        Anchors = {{"first", 41}, {"second", -7}};
        surface = std::make_unique<TSurface>(400, 450);
        surface->SetTextDevice(std::make_unique<TFixedText>(*surface));
        surface->Clear(White);
        map = std::make_unique<T2D>(400, 450);
        surface->LinkMap = map.get();
        PageSurface = surface.get();
        text = uint16_t(AddStyle(MakeStyle(skChar, "", 0x000000)));
        linkText = uint16_t(AddStyle(MakeStyle(skChar, "#first", 0x0000FF)));
        redText = uint16_t(AddStyle(MakeStyle(skChar, "", 0x0000FF)));
        linkPicture = uint16_t(AddStyle(MakeStyle(skPicture, "http://example.invalid/")));
        // It has to be the first picture added, because code 0 is what sends a picture to the
        // corner of the surface.
        full = AddPicture(3, 2, Green);      // image 0: the full-page picture
        bar100 = AddPicture(100, 1, Red, 1); // sits on the baseline
        dot = AddPicture(1, 1, Blue, 1);
        link19 = AddPicture(19, 2, Blue, 2);
        link20 = AddPicture(20, 2, Blue, 2);
        glyph = AddPicture(2, 1, Blue, 1);
    }
    void TearDown() override {
        // Reset before the fixture's members are destroyed, so that the global does not point at a
        // surface that is gone.
        PageSurface = nullptr;
        ClearImages();
        InitStyles();
        Anchors.clear();
    }

    // First column on row Y that differs from white, or -1.
    int32_t FirstInk(int32_t Y) {
        for (int32_t x = 0; x < int32_t(surface->Width); ++x)
            if (surface->CellAt(x, Y) != White) return x;
        return -1;
    }
    int Ink() {
        int n = 0;
        for (int32_t y = 0; y < int32_t(surface->Height); ++y)
            for (int32_t x = 0; x < int32_t(surface->Width); ++x)
                n += surface->CellAt(x, y) != White;
        return n;
    }
    int Marked() {
        int n = 0;
        for (TViewItem* p : map->Cells)
            n += p != nullptr;
        return n;
    }
    int32_t Adv(uint8_t C) { return TFixedText::Advance(C, 12, false); }
};

} // namespace

TEST_F(Painter, PageWithoutLinesDrawsAndMarksNothing) {
    TPage page;
    DrawPage(25, 30, page, 365, 0);
    EXPECT_EQ(Ink(), 0);
    EXPECT_EQ(Marked(), 0);
}

TEST_F(Painter, LinePositionsByAlignment) {
    // The bar is 100 wide. Right: 25 + 365 - 100 = 290. Centre: 25 + 265 / 2 = 157, with the half
    // cut. With indents 10 and 6 the free width is 249, giving 25 + 124 + 10 = 159. At width 99
    // the half of -1 is 0, so the bar starts at 10, not 9.
    struct Case {
        const char* name;
        uint8_t align;
        int32_t x, width, leftIndent, rightIndent;
        bool trailingSpace;
        int32_t start;
    } cases[] = {
        {"right", laRight, 25, 365, 0, 0, false, 290},
        {"right, facing column", laRight, 315, 365, 0, 0, false, 580},
        {"right ignores indents", laRight, 25, 365, 9, 4, false, 290},
        {"right without trailing space", laRight, 25, 365, 0, 0, true, 290},
        {"centre", laCentre, 25, 365, 0, 0, false, 157},
        {"centre with indents", laCentre, 25, 365, 10, 6, false, 25 + (365 - 116) / 2 + 10},
        {"centre, negative half toward zero", laCentre, 10, 99, 0, 0, false, 10},
        {"left", laLeft, 25, 365, 7, 0, false, 32},
        {"unknown alignment is left", 9, 25, 365, 7, 0, false, 32},
    };
    for (const Case& c : cases) {
        surface->Clear(White);
        std::vector<std::pair<uint16_t, uint16_t>> items{{bar100, siPicture}};
        // A space at the end of a right-aligned line takes no part in its width, so the bar stays
        // at 290.
        if (c.trailingSpace) items.push_back({' ', text});
        auto line = Line(c.align, items);
        line->LeftIndent = c.leftIndent;
        line->RightIndent = c.rightIndent;
        int32_t y = 10;
        // The surface is 400 wide: draw the facing column into a wider one.
        std::unique_ptr<TSurface> wide;
        if (c.x + c.width > 400) {
            wide = std::make_unique<TSurface>(700, 50);
            wide->SetTextDevice(std::make_unique<TFixedText>(*wide));
            wide->Clear(White);
            wide->LinkMap = nullptr;
            PageSurface = wide.get();
        }
        DrawLine(c.x, *line, y, c.width);
        TSurface& s = *PageSurface;
        int32_t first = -1;
        for (int32_t x = 0; x < int32_t(s.Width) && first < 0; ++x)
            if (s.CellAt(x, 24) != White) first = x;
        EXPECT_EQ(first, c.start) << c.name;
        EXPECT_EQ(y, 30) << c.name; // top + ascent + descent
        // Must come before wide is destroyed at the end of the pass, and gives the next case the
        // usual surface back.
        PageSurface = surface.get();
    }
}

TEST_F(Painter, FitTestUsesTheFullSurfaceHeight) {
    // The surface has 450 rows. From 440 a line of height 10 ends exactly at the edge and is
    // drawn; 15 would reach 455 and is not, although its ascent and descent take just 4.
    struct Case {
        int32_t height;
        bool drawn;
    } cases[] = {{15, false}, {10, true}};
    for (const Case& c : cases) {
        surface->Clear(White);
        TPage page;
        page.Lines.push_back(Line(laLeft, {{dot, siPicture}}, c.height, 2, 2));
        DrawPage(5, 440, page, 365, 0);
        EXPECT_EQ(surface->CellAt(5, 441), c.drawn ? Blue : White) << c.height;
    }
    // A line that does not fit ends the page even when a later one would.
    surface->Clear(White);
    // The first line takes 420 to 424. The second would reach 455 and stops the page, so the third
    // is not drawn either, though its height of 1 would fit at 425.
    TPage page;
    page.Lines.push_back(Line(laLeft, {{dot, siPicture}}, 5, 2, 3));
    page.Lines.push_back(Line(laLeft, {{dot, siPicture}}, 30, 2, 3));
    page.Lines.push_back(Line(laLeft, {{dot, siPicture}}, 1, 2, 3));
    DrawPage(5, 420, page, 365, 0);
    EXPECT_EQ(surface->CellAt(5, 421), Blue);
    EXPECT_EQ(Ink(), 1);
    // FirstLine skips the lines before it.
    surface->Clear(White);
    DrawPage(5, 100, page, 365, 2);
    EXPECT_EQ(surface->CellAt(5, 101), Blue);
    EXPECT_EQ(Ink(), 1);
}

TEST_F(Painter, JustifySpreadsExtraPixelsOverInnerSpacesOnce) {
    // Extra pixels are shared evenly over the spaces and the remainder goes to the earlier ones: 5
    // over two spaces is 3 and 2, 1 over two is 1 and 0. Zero or negative extra changes nothing.
    struct Case {
        std::vector<uint16_t> codes; // characters of the text style
        int32_t extra;
        std::vector<int32_t> added; // per item
    } cases[] = {
        {{'a', ' ', 'b', ' ', 'c'}, 5, {0, 3, 0, 2, 0}},
        {{'a', ' ', 'b', ' ', 'c'}, 0, {0, 0, 0, 0, 0}},
        {{'a', ' ', 'b', ' ', 'c'}, -4, {0, 0, 0, 0, 0}},
        {{'a', 'b', ' '}, 5, {0, 0, 0}}, // the last item never takes part
        {{'a', ' ', ' ', 'b'}, 1, {0, 1, 0, 0}},
        {{'a', ' ', 'b'}, 1000000000, {0, 1000000000, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint16_t, uint16_t>> items;
        for (uint16_t code : c.codes)
            items.push_back({code, text});
        auto line = Line(laJustify, items);
        line->MeasureLine();
        std::vector<int32_t> before;
        for (TViewItem& i : line->Items)
            before.push_back(i.ItemWidth());
        Justify(line->Items, c.extra);
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(line->Items[i].ItemWidth() - before[i], c.added[i])
                << c.extra << " item " << i;
    }
}

TEST_F(Painter, JustifiedLineFillsTheColumnAndPaintsTheSameTwice) {
    auto line = Line(laJustify,
                     {{'a', text}, {' ', text}, {'b', text}, {' ', text}, {bar100 + 0, siPicture}});
    line->LeftIndent = 3;
    line->RightIndent = 2;
    int32_t y = 0;
    DrawLine(10, *line, y, 300);
    // The picture at the end reaches the column's right edge less the indent.
    int32_t last = -1;
    // The bar's row is 0 + 15 - 1 = 14, and the search keeps the last red cell. The edge is at 10
    // + 300 - 2 = 308, so the last column is 307.
    for (int32_t x = 0; x < 400; ++x)
        if (surface->CellAt(x, 14) == Red) last = x;
    EXPECT_EQ(last, 10 + 300 - 2 - 1);
    // The surface is not cleared before the second drawing. If spaces already widened were widened
    // again, the bar would move right and leave cells that the comparison finds.
    std::vector<TCell> first(surface->Bits, surface->Bits + std::ptrdiff_t(400) * 450);
    y = 0;
    DrawLine(10, *line, y, 300);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), surface->Bits));
}

TEST_F(Painter, CodeZeroItemsGoToTheCornerExceptAnchorPageNumbers) {
    TPage page;
    // This line also puts the black text style in use; the page number further down has no font of
    // its own and is drawn in that one.
    page.Lines.push_back(Line(laLeft, {{'x', text}}, 20, 15, 5));
    page.Lines.push_back(
        Line(laLeft, {{dot, siPicture}, {full, siPicture}, {0, siAnchorPage}}, 20, 15, 5));
    DrawPage(50, 100, page, 300, 0);
    EXPECT_EQ(surface->CellAt(0, 0), Green);
    EXPECT_EQ(surface->CellAt(2, 1), Green);
    EXPECT_EQ(surface->CellAt(3, 0), White);
    // The anchor's page number (41) stays on its line, after the dot and
    // the picture's width: the corner picture still advances the line.
    const int32_t numberX = 50 + 1 + 3;
    // The second line starts at 120, its baseline is 135, and the 12 pixel digits rise 9 above it,
    // so 127 is the second row of the digit.
    EXPECT_EQ(surface->CellAt(numberX, 120 + 15 - 12 * 3 / 4 + 1), 0x00000000u);
    EXPECT_EQ(surface->CellAt(numberX - 1, 120 + 15 - 12 * 3 / 4 + 1), White);
}

TEST_F(Painter, SpecialCharactersAndMissingReferences) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> items;
        int32_t dotX; // where the blue dot after them lands
        int ink;      // cells drawn in all
    } cases[] = {
        {"hard space advances, draws nothing", {{31, text}}, 10 + 0, 1},
        {"150 neither advances nor draws", {{150, text}}, 10, 1},
        {"space draws nothing", {{' ', text}}, 10, 1},
        {"missing style", {{'a', 999}}, 10, 1},
        {"missing picture", {{500, siPicture}}, 10, 1},
        {"missing glyph", {{500, siGlyph}}, 10, 1},
        {"missing anchor", {{77, siAnchorPage}}, 10, 1},
        {"control code", {{5, siControl}}, 10, 1},
        {"anchor mark", {{1, siAnchorMark}}, 10, 1},
    };
    for (Case c : cases) {
        surface->Clear(White);
        map->Clear();
        // Codes 31 and 32 move the dot by the width of a space. The other cases leave it at 10, so
        // an item that cannot be resolved takes no width.
        if (c.items[0].first == 31 || c.items[0].first == ' ') c.dotX += Adv(' ');
        c.items.push_back({dot, siPicture});
        auto line = Line(laLeft, c.items);
        int32_t y = 0;
        DrawLine(10, *line, y, 300);
        EXPECT_EQ(surface->CellAt(c.dotX, 14), Blue) << c.name;
        EXPECT_EQ(Ink(), c.ink) << c.name;
        EXPECT_EQ(Marked(), 0) << c.name;
    }
}

TEST_F(Painter, CharactersAreDrawnInTheirStyleAboveTheBaseline) {
    auto line = Line(laLeft, {{'a', redText}, {'b', text}});
    int32_t y = 100;
    DrawLine(20, *line, y, 300);
    // The text device draws letters 12 rows high with 9 of them above the baseline: rows 106 to
    // 117 for a baseline at 115.
    const int32_t top = 100 + 15 - 12 * 3 / 4;
    EXPECT_EQ(surface->CellAt(20, top), Red); // COLORREF 0x0000FF is red
    EXPECT_EQ(surface->CellAt(20, top - 1), White);
    EXPECT_EQ(surface->CellAt(20, top + 11), Red);
    EXPECT_EQ(surface->CellAt(20 + Adv('a'), top), 0x00000000u);
    EXPECT_EQ(PageSurface->StyleIndex, text);
}

TEST_F(Painter, PicturesBlendOrCopyByKindLinkAndWidth) {
    // Blue over white at level 128 gives 127 + 127 = 254 in blue and 127 in green and red, hence
    // 0x7F7FFE. The link picture 19 wide and the glyph follow the surface's level; the one 20 wide
    // and the picture without a link ignore it.
    struct Case {
        const char* name;
        uint16_t code, style;
        uint8_t level;
        TCell want; // the picture's first cell over white
    } cases[] = {
        {"link picture 19 wide blends", link19, linkPicture, 128, 0x007F7FFE},
        {"link picture 20 wide is opaque", link20, linkPicture, 128, Blue},
        {"plain picture is opaque", link19, siPicture, 128, Blue},
        {"glyph blends", glyph, siGlyph, 128, 0x007F7FFE},
        {"glyph at 0 is invisible", glyph, siGlyph, 0, White},
        {"glyph at 255 is opaque", glyph, siGlyph, 255, Blue},
    };
    for (const Case& c : cases) {
        surface->Clear(White);
        surface->GlyphBlend = c.level;
        surface->GlyphKeyColour = 0x00FFFFFF;
        auto line = Line(laLeft, {{c.code, c.style}});
        int32_t y = 0;
        DrawLine(30, *line, y, 300);
        const int32_t top = 15 - Images[c.code]->Baseline;
        EXPECT_EQ(surface->CellAt(30, top), c.want) << c.name;
    }
}

TEST_F(Painter, GlyphKeyColourCellsAreLeftOut) {
    // A glyph with a key-coloured cell; a key-coloured cell whose fourth
    // byte is not 0 is not the key and is drawn.
    const std::vector<uint32_t> cells{0x00123456, Blue, 0x01123456};
    auto s = MemStream(ImageEntry(1, 0, 3, 1, Bz2(StoredCells(3, 1, cells))));
    AddImage(*s);
    const uint16_t keyed = uint16_t(Images.size() - 1);
    surface->Clear(0x00AAAAAA);
    // Level 255 copies cells whole, so the third one arrives with its byte 3 of 1 intact.
    surface->GlyphBlend = 255;
    surface->GlyphKeyColour = 0x00123456;
    auto line = Line(laLeft, {{keyed, siGlyph}});
    int32_t y = 0;
    DrawLine(0, *line, y, 300);
    EXPECT_EQ(surface->CellAt(0, 14), 0x00AAAAAAu);
    EXPECT_EQ(surface->CellAt(1, 14), Blue);
    EXPECT_EQ(surface->CellAt(2, 14), 0x01123456u);
}

TEST_F(Painter, LinkMapOwnership) {
    auto line = Line(laLeft, {{'a', linkText},
                              {' ', linkText},
                              {'b', linkText},
                              {'c', text},
                              {link19, linkPicture},
                              {1, siAnchorPage}});
    int32_t y = 50;
    DrawLine(10, *line, y, 300);
    TViewItem* a = &line->Items[0];
    TViewItem* space = &line->Items[1];
    TViewItem* b = &line->Items[2];
    TViewItem* pic = &line->Items[4];
    TViewItem* page = &line->Items[5];
    const int32_t top = 50 + 15 - 9;
    // Each item starts where the one before it ends: xs, xb, xc, xp and xn are the left edges of
    // the space, 'b', 'c', the picture and the page number.
    const int32_t xs = 10 + Adv('a'), xb = xs + Adv(' '), xc = xb + Adv('b');
    const int32_t xp = xc + Adv('c'), xn = xp + 19;
    // A mark includes the column and row just past the item's right and bottom edges, so
    // neighbours overlap by one column and the later item wins. 'c' marks nothing, so b keeps
    // column xc. The page number's mark reaches four widths of '0', though the number drawn is
    // just -7.
    struct Probe {
        int32_t x, y;
        TViewItem* owner;
    } probes[] = {
        {10, top, a},
        {xs - 1, top, a},
        {xs, top, space},      // the later item owns the shared column
        {xs, top + 12, space}, // marks reach one cell below the item
        {xb, top, b},
        {xb - 1, top, space},
        {xb + Adv('b'), top, b}, // one past b's right edge: 'c' is no link
        {xc + 1, top, nullptr},
        {xp, 50 + 15 - 2, pic},
        {xp + 19, 50 + 15 - 2, page},
        {xn + TFixedText::Advance('0', 12, false) * 4, top, page},
        {9, top, nullptr},
        {10, top - 1, nullptr},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(map->ItemAt(p.x, p.y), p.owner) << p.x << "," << p.y;
    // The space of a link style is marked but not drawn.
    EXPECT_EQ(surface->CellAt(xs, top + 1), White);
    // The page number of anchor 1 is -7, drawn in the font of the last style.
    EXPECT_NE(surface->CellAt(xn, top), White);
}

TEST_F(Painter, WithoutALinkMapNothingIsMarkedAndDrawingGoesOn) {
    // Marked() still looks at the fixture's own map, which is now detached and must stay empty.
    surface->LinkMap = nullptr;
    auto line = Line(laLeft, {{'a', linkText}});
    int32_t y = 0;
    DrawLine(0, *line, y, 300);
    EXPECT_GT(Ink(), 0);
    EXPECT_EQ(Marked(), 0);
}

TEST_F(Painter, ItemsOffTheSurfaceAreClipped) {
    auto line = Line(laLeft, {{bar100, siPicture}, {'a', text}});
    // The bar covers -60 to 39, so 40 of its cells are visible and 'a' begins at column 40. Row
    // 444 is 430 + 15 - 1, and 447 is the letter's last row.
    line->LeftIndent = -60;
    int32_t y = 430;
    DrawLine(0, *line, y, 300); // the picture starts 60 cells off the left
    EXPECT_EQ(surface->CellAt(0, 444), Red);
    EXPECT_EQ(surface->CellAt(39, 444), Red);
    EXPECT_EQ(surface->CellAt(40, 447), 0x00000000u);
    // Positions at the ends of the range: nothing lands on the surface
    // (and under the sanitizers nothing outside it is touched).
    std::vector<TCell> before(surface->Bits, surface->Bits + std::ptrdiff_t(400) * 450);
    // Sums of these values leave the 32-bit range: INT32_MIN plus an equal indent would wrap to 0,
    // right onto the surface, and INT32_MAX - 3 plus the ascent of 15 would turn negative.
    for (int32_t x : {INT32_MIN, INT32_MAX}) {
        line->LeftIndent = x;
        y = INT32_MAX - 3;
        DrawLine(x, *line, y, INT32_MAX);
        y = INT32_MIN;
        DrawLine(x, *line, y, INT32_MIN);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), surface->Bits));
}
