// GDI side of views and surfaces under Windows: DIB layout as GDI sees it,
// blits of memory and DIB views, fonts selected by style, text output with
// no background, the plain-font helper, and the painter with real text.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging_fixtures.h"
#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/imaging/surfaces.h"

namespace {

// Link fills LinkText; left empty, it makes a plain text style.
TStyle Text(const std::string& Face, int32_t Size, int32_t Colour, const std::string& Link = "") {
    TStyle s;
    s.Kind = skChar;
    SetFontName(s.Font, Face);
    s.Font.Size = Size;
    s.Font.Colour = Colour;
    s.LinkText = Link;
    return s;
}

struct GdiSurface : ::testing::Test {
    void SetUp() override { InitStyles(); }
    void TearDown() override {
        // The surfaces are locals of the tests and are gone by now, so the global pointer must not
        // be left on one.
        PageSurface = nullptr;
        InitStyles();
    }
};

} // namespace

TEST(GdiViews, DibViewHasTheSameBottomUpLayoutAsGdi) {
    TXif v(5, 4, true);
    ASSERT_TRUE(v.IsDib());
    v.Clear(0);
    // A COLORREF has red in its low byte and a cell has it in bits 16 to 23, so RGB(0x11, 0x22,
    // 0x33) must read back as 0x00112233.
    SetPixel(static_cast<HDC>(v.DC), 0, 0, RGB(0x11, 0x22, 0x33));
    SetPixel(static_cast<HDC>(v.DC), 4, 3, RGB(0x44, 0x55, 0x66));
    // GDI may hold drawing calls back in a batch; without the flush the cells could be read before
    // the pixels arrive.
    GdiFlush();
    EXPECT_EQ(v.CellAt(0, 0), 0x00112233u);
    // Rows lie bottom up: y = 0 of this 5 x 4 view is memory row 3 and starts at cell 15, while y
    // = 3 comes first and ends at cell 4.
    EXPECT_EQ(v.Bits[3 * 5], 0x00112233u); // start of the last row in memory
    EXPECT_EQ(v.CellAt(4, 3), 0x00445566u);
    EXPECT_EQ(v.Bits[4], 0x00445566u);
}

TEST(GdiViews, BlitOfAMemoryViewEqualsBlitOfADibView) {
    TXif mem(7, 5, false), dib(7, 5, true);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // A colour that changes along both axes, so a shifted, mirrored or upside-down copy
            // cannot match. The mask keeps the fourth byte zero.
            const TCell c = TCell(x * 0x203040 + y * 0x0A0B0C) & 0x00FFFFFF;
            mem.SetCell(x, y, c);
            dib.SetCell(x, y, c);
        }
    TXif a(10, 8, true), b(10, 8, true);
    a.Clear(0x00808080);
    b.Clear(0x00808080);
    mem.BlitTo(a.DC, 2, 1);
    dib.BlitTo(b.DC, 2, 1);
    GdiFlush();
    // Compares all 80 cells byte for byte, the fourth bytes and the untouched border included.
    EXPECT_EQ(0, memcmp(a.Bits, b.Bits, 10 * 8 * 4));
    EXPECT_EQ(a.CellAt(2, 1), mem.CellAt(0, 0));
    // The far corner: 2 + 6 across and 1 + 4 down.
    EXPECT_EQ(a.CellAt(8, 5), mem.CellAt(6, 4));
    EXPECT_EQ(a.CellAt(1, 1), 0x00808080u);
}

TEST_F(GdiSurface, SelectStyleCreatesFontsOnlyWhenTheTextStyleChanges) {
    const int32_t a = AddStyle(Text("Arial", 12, 0x000000FF));
    const int32_t b = AddStyle(Text("Arial", 20, 0x0000FF00));
    TSurface s(50, 30);
    ASSERT_TRUE(s.IsDib());
    HDC dc = static_cast<HDC>(s.DC);
    // Kept to check at the end that ReleaseFont puts the context's own font back.
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    s.SelectStyle(a);
    void* fontA = s.FontHandle;
    ASSERT_NE(fontA, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontA);
    EXPECT_EQ(GetTextColor(dc), COLORREF(0x000000FF));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    LOGFONTA lf{};
    GetObjectA(static_cast<HGDIOBJ>(fontA), sizeof lf, &lf);
    // 12 points at 96 dots per inch are 16 pixels; negative, as GDI takes that for the character
    // height without internal leading.
    EXPECT_EQ(lf.lfHeight, -16);
    // The description the surface asks for is the one GDI holds.
    LOGFONTA asked;
    // Junk beforehand makes the byte comparison below cover the unused tail of the face name too.
    memset(&asked, 0xCC, sizeof asked);
    TSurface::MakeLogFont(asked, StyleAt(a)->Font);
    EXPECT_EQ(0, memcmp(&asked, &lf, sizeof lf));
    s.SelectStyle(a);
    s.SelectStyle(siGlyph);
    s.SelectStyle(siPicture);
    EXPECT_EQ(s.FontHandle, fontA); // no new font for the same or a non-text style
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontA);
    // Measured while a is still selected, to be compared with the 20 point font of b.
    const int32_t small = s.TextHeight("M");
    s.SelectStyle(b);
    EXPECT_NE(s.FontHandle, nullptr);
    EXPECT_EQ(GetTextColor(dc), COLORREF(0x0000FF00));
    EXPECT_GT(s.TextHeight("M"), small);
    s.ReleaseFont();
    // GDI will not properly delete a font that is still selected, so the old one has to be back in
    // the context once the surface lets go of its own.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
    EXPECT_EQ(s.FontHandle, nullptr);
}

TEST_F(GdiSurface, TextChangesOnlyCellsUnderItsGlyphs) {
    const int32_t a = AddStyle(Text("Arial", 20, 0x000000FF)); // red
    TSurface s(80, 40);
    s.Clear(0x00FFFFFF);
    s.SelectStyle(a);
    const TTextExtent ext = s.MeasureText("H");
    s.DrawText("H", 10, 5);
    // An empty text must leave no mark; anything drawn here would lie outside the box of the "H"
    // and be counted.
    s.DrawText("", 40, 5);
    // Cells are read directly below, so pending text has to be written out first.
    s.FlushText();
    int red = 0, outside = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const TCell c = s.CellAt(x, y);
            // Counts cells of pure text colour only; smoothed edges blend with the white and do
            // not match.
            if (c == 0x00FF0000) ++red;
            // The measured extent serves as the box, right and bottom edges excluded.
            const bool inBox = x >= 10 && x < 10 + ext.cx && y >= 5 && y < 5 + ext.cy;
            if (c != 0x00FFFFFF && !inBox) ++outside;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(outside, 0);
    // Transparent background: most of the text cell stays white.
    EXPECT_EQ(s.CellAt(10 + ext.cx / 2, 5), 0x00FFFFFFu);
}

TEST(GdiHelpers, SetDCFontSelectsAndGivesBack) {
    TXif v(10, 10, true);
    HDC dc = static_cast<HDC>(v.DC);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    // Carries the context's former font between calls: null means that nothing is waiting to be
    // put back.
    HFONT saved = nullptr;
    SetDCFont(dc, saved, "Arial", 0, 0); // nothing at all
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
    // A size above zero makes a font, selects it and stores the previous one in saved; the later
    // call with size 0 selects that one again and clears saved.
    SetDCFont(dc, saved, "Arial", 10, 0);
    EXPECT_EQ(saved, original);
    HGDIOBJ made = GetCurrentObject(dc, OBJ_FONT);
    LOGFONTA lf{};
    GetObjectA(made, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 400);
    SetDCFont(dc, saved, "Arial", 0, 0); // release only
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
    EXPECT_EQ(saved, nullptr);
}

TEST_F(GdiSurface, PainterDrawsRealTextInsideEachItemAndMarksIt) {
    // As a COLORREF this is blue, so the ink is looked for below as the cell value 0x000000FF.
    const uint16_t link = uint16_t(AddStyle(Text("Arial", 16, 0x00FF0000, "#x"))); // blue
    TSurface s(200, 60);
    s.Clear(0x00FFFFFF);
    T2D map(200, 60);
    s.LinkMap = &map;
    // Item widths and heights are measured through the page surface, so it must be set before the
    // line is drawn or measured.
    PageSurface = &s;
    TLine line(laLeft);
    for (char c : std::string("Hi W"))
        line.Items.emplace_back(uint8_t(c), link);
    line.Height = 30;
    line.Ascent = 22;
    line.Descent = 8;
    int32_t y = 4;
    // y is passed by reference and moves down by the line's height: 4 + 30 = 34.
    DrawLine(12, line, y, 180);
    EXPECT_EQ(y, 34);
    int32_t x = 12;
    for (TViewItem& item : line.Items) {
        const int32_t w = item.ItemWidth(), h = item.ItemHeight();
        // The baseline lies at 4 + 22 = 26, and each item's top is its own ascent above that.
        const int32_t top = 4 + 22 - item.ItemAscent();
        ASSERT_GT(w, 0);
        int ink = 0;
        for (int32_t yy = top; yy < top + h; ++yy)
            for (int32_t xx = x; xx < x + w; ++xx)
                ink += s.CellAt(xx, yy) == 0x000000FF;
        if (item.Code == ' ')
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 3) << char(item.Code);
        // LinkMap must answer with the address of the very item in the line. Its areas include
        // their far edge, as row top + h still hits.
        EXPECT_EQ(map.ItemAt(x, top), &item);
        EXPECT_EQ(map.ItemAt(x + w - 1, top + h), &item);
        x += w;
    }
    // After the loop x is the right edge of the last item; that column still belongs to it and the
    // next one does not.
    EXPECT_EQ(map.ItemAt(x, 10), &line.Items.back()); // one past the last item
    EXPECT_EQ(map.ItemAt(x + 1, 10), nullptr);
}

TEST_F(GdiSurface, BatchedTextPutsEveryGlyphWhereSingleOutputsWould) {
    // The same justified line painted with and without batching, in a plain,
    // an italic and an underlined style (the last is never joined).
    const uint16_t plain = uint16_t(AddStyle(Text("Arial", 11, 0x00203040)));
    TStyle it = Text("Times New Roman", 13, 0x00000000);
    it.Font.StyleBits = fbItalic;
    const uint16_t italic = uint16_t(AddStyle(it));
    TStyle ul = Text("Arial", 11, 0x00FF0000, "#x");
    ul.Font.StyleBits = fbUnderline;
    const uint16_t under = uint16_t(AddStyle(ul));
    // Paints the line once on a fresh surface and returns its cells. The two runs differ only in
    // whether the drawing is bracketed as a batch.
    auto paint = [&](bool batched) {
        auto s = std::make_unique<TSurface>(300, 40);
        s->Clear(0x00FFFFFF);
        PageSurface = s.get();
        TLine line(laJustify);
        const std::string text = "Wavy fjord, quick AV!";
        for (size_t i = 0; i < text.size(); ++i) {
            // Splits the text into "Wavy f", "jord, " and "quick AV!", so the style changes once
            // inside a word and once after a space.
            const uint16_t style = i < 6 ? plain : i < 12 ? italic : under;
            line.Items.emplace_back(uint8_t(text[i]), style);
        }
        line.Height = 30;
        line.Ascent = 20;
        line.Descent = 8;
        line.MeasureLine();
        // Spreads the room left over across the line up to 290, which from x = 5 ends at 295,
        // inside the 300 columns.
        Justify(line, 290 - line.Width);
        int32_t x = 5;
        if (batched) s->BeginTextBatch();
        for (TViewItem& item : line.Items) {
            DrawItem(item, x, 24);
            x += item.ItemWidth();
        }
        // The batch is closed before the flush, and both come before the cells are copied.
        if (batched) s->EndTextBatch();
        s->FlushText();
        // s is destroyed when the lambda returns, so the global must let go of it first.
        PageSurface = nullptr;
        return std::vector<TCell>(s->Bits, s->Bits + 300 * 40);
    };
    const std::vector<TCell> single = paint(false), joined = paint(true);
    int ink = 0;
    for (TCell c : single)
        ink += c != 0x00FFFFFF;
    // Without this, two blank pictures would pass as equal.
    EXPECT_GT(ink, 100);
    // A plain truth test, so a mismatch does not print two lists of 12000 cells.
    EXPECT_TRUE(single == joined);
}

TEST(GdiViews, ADibSectionTheSystemCannotGiveIsOutOfMemory) {
    // 30000 x 30000 cells take 3.6 GB: no 32-bit process has room for them.
    for (bool Dib : {true, false}) {
        TXif v(1, 1, Dib);
        EXPECT_THROW(v.Allocate(30000, 30000, Dib), std::bad_alloc) << Dib;
        // A failed Allocate leaves an empty view and not the former 1 x 1 one, so no size is left
        // behind without cells to match.
        EXPECT_EQ(v.Width, 0u);
        EXPECT_EQ(v.Height, 0u);
        EXPECT_FALSE(v.IsDib());
        v.Allocate(3, 2, Dib); // the view is still usable
        EXPECT_EQ(v.IsDib(), Dib);
        v.Clear(7);
        EXPECT_EQ(v.CellAt(2, 1), 7u);
    }
    TXif empty(0, 5, true); // nothing to make: an empty view, no error
    EXPECT_EQ(empty.Width, 0u);
}

TEST(GdiViews, PictureReadIntoADibViewStaysADibView) {
    // 2 x 1: red, blue (stored bottom row first, blue green red order).
    const std::vector<uint8_t> raw{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    auto s = fixtures::MemStream(fixtures::ImageEntry(0, 0, 2, 1, fixtures::Bz2(raw)));
    int32_t skip = 0;
    // Skips the four bytes of Baseline and the one of Overlap, five in all, which is also where
    // Seek goes back to for the second view.
    s->Read(&skip, 4); // LoadFromStream starts after Baseline and Overlap
    uint8_t overlap = 0;
    s->Read(&overlap, 1);
    // Both start as 1 x 1 and must grow to 2 x 1 while keeping their own kind.
    TXif dib(1, 1, true), mem(1, 1, false);
    dib.LoadFromStream(*s);
    s->Seek(5);
    mem.LoadFromStream(*s);
    EXPECT_TRUE(dib.IsDib());
    EXPECT_FALSE(mem.IsDib());
    for (TXif* v : {&dib, &mem}) {
        ASSERT_EQ(v->Width, 2u);
        EXPECT_EQ(v->CellAt(0, 0), 0x00FF0000u);
        EXPECT_EQ(v->CellAt(1, 0), 0x000000FFu);
    }
    // Read through the context as well, to show that it holds the newly loaded picture and not the
    // bitmap from before.
    EXPECT_EQ(GetPixel(static_cast<HDC>(dib.DC), 0, 0), RGB(0xFF, 0, 0));
}
