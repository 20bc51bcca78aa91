// A book made by the book writer, loaded by the reader's loader and painted:
// the corner picture, link characters, a keyed glyph, an anchor's page
// number and the link map, on the pages the book object hands out.
#include <gtest/gtest.h>

#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/imaging/surfaces.h"
#include "reader/pixels/imageclass.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

TBookImage Picture(uint32_t W, uint32_t H, std::vector<uint32_t> Cells, int32_t Baseline) {
    TBookImage p;
    p.Width = W;
    p.Height = H;
    p.Cells = std::move(Cells);
    p.Baseline = Baseline;
    return p;
}

} // namespace

TEST(PainterBook, WriterBookPaintsEveryKindOfItem) {
    TBookWriter w;
    w.BookWidth = 200;
    w.BookHeight = 100;
    w.LeftMargin = 20;
    w.TopMargin = 10;
    w.RightMargin = 20;
    w.GlyphBlend = 255;
    w.GlyphKeyColour = 0x00FFFFFF;
    const int32_t paper =
        w.AddImage(Picture(200, 100, std::vector<uint32_t>(size_t(200) * 100, 0x00EEEEEE), 0));
    // A glyph: two ink cells and a key cell between them.
    const int32_t glyph = w.AddImage(Picture(3, 1, {0x00000080, 0x00FFFFFF, 0x00000080}, 1));
    TBookStyle link;
    link.FontName = "Body";
    link.Size = 9;
    link.Colour = 0x000000FF; // red as a COLORREF
    link.Kind = 1;
    link.LinkText = "#later";
    const int32_t linkStyle = w.AddStyle(link);
    w.AddAnchor("later", 1);
    TBookPage first;
    TBookLine corner;
    corner.Height = corner.Ascent = 1;
    corner.Items = {{uint16_t(paper), 1}};
    TBookLine text;
    text.Height = 20;
    text.Ascent = 15;
    text.Descent = 5;
    text.Items = {{'A', uint16_t(linkStyle)}, {uint16_t(glyph), 2}, {0, 4}};
    first.Lines = {corner, text};
    w.AddPage(first);
    w.AddPage(TBookPage{});

    auto source = std::make_unique<TMemFile>();
    source->Data = w.Build();
    TBook book;
    LoadBook(book, std::move(source));
    ASSERT_EQ(book.PageCount(), 2);

    TSurface surface(uint32_t(book.BookWidth), uint32_t(book.BookHeight));
    surface.SetTextDevice(std::make_unique<TFixedText>(surface));
    surface.Clear(0);
    T2D map(book.BookWidth, book.BookHeight);
    surface.LinkMap = &map;
    surface.GlyphBlend = book.GlyphBlend;
    surface.GlyphKeyColour = book.GlyphKeyColour;
    PageSurface = &surface;
    DrawPage(book.LeftMargin, book.TopMargin, book.CurrentPage(), book.ColumnWidth(), 0);
    PageSurface = nullptr;

    // The paper covers the surface from the corner, whatever its line.
    EXPECT_EQ(surface.CellAt(0, 0), 0x00EEEEEEu);
    EXPECT_EQ(surface.CellAt(199, 99), 0x00EEEEEEu);
    // The letter sits on the second line's baseline (11 + 15) in red.
    const int32_t h = 12, ascent = 9, baseline = 10 + 1 + 15;
    const int32_t adv = TFixedText::Advance('A', h, false);
    EXPECT_EQ(surface.CellAt(20, baseline - ascent), 0x00FF0000u);
    EXPECT_EQ(surface.CellAt(20, baseline - ascent - 1), 0x00EEEEEEu);
    // The glyph follows it, one row above the baseline; its key cell is left out.
    EXPECT_EQ(surface.CellAt(20 + adv, baseline - 1), 0x00000080u);
    EXPECT_EQ(surface.CellAt(20 + adv + 1, baseline - 1), 0x00EEEEEEu);
    EXPECT_EQ(surface.CellAt(20 + adv + 2, baseline - 1), 0x00000080u);
    // The anchor's page number "1" after the glyph, in the font in use.
    const int32_t number = 20 + adv + 3;
    EXPECT_EQ(surface.CellAt(number, baseline - ascent), 0x00FF0000u);
    // The link map: the letter, then the page number; the glyph is no link.
    TPage& page = book.CurrentPage();
    EXPECT_EQ(map.ItemAt(20, baseline - 1), &page.Lines[1]->Items[0]);
    EXPECT_EQ(map.ItemAt(20 + adv + 1, baseline - 1), nullptr);
    EXPECT_EQ(map.ItemAt(number, baseline - 1), &page.Lines[1]->Items[2]);
    ClearImages();
    ResetStyles();
    Anchors.clear();
}

TEST(PainterBook, APageReadAgainIsMeasuredWithoutAskingTheTextDevice) {
    // Lines of three text styles and an anchor's page number, on the
    // surface's own device (GDI under Windows).
    TBookWriter w;
    w.BookWidth = 400;
    w.BookHeight = 300;
    w.LeftMargin = w.RightMargin = w.TopMargin = 10;
    w.AddImage(Picture(1, 1, {0x00FFFFFF}, 0));
    const int32_t body = w.AddStyle(TBookStyle{"Arial", 0, 11, 0, 1, ""});
    const int32_t bold = w.AddStyle(TBookStyle{"Times New Roman", 1, 12, 0x00204080, 1, ""});
    const int32_t link = w.AddStyle(TBookStyle{"Arial", 2, 10, 0x00FF0000, 1, "#there"});
    w.AddAnchor("there", 1);
    TBookPage page;
    const std::string text = "Every quiet harbour keeps its lantern lit";
    for (int l = 0; l < 6; ++l) {
        TBookLine line;
        line.Height = 20;
        line.Ascent = 15;
        line.Descent = 5;
        line.Align = uint8_t(l % 4);
        for (size_t c = 0; c < text.size(); ++c) {
            const int32_t style = (c + size_t(l)) % 7 == 0 ? bold : c % 9 == 0 ? link : body;
            line.Items.push_back({uint16_t(uint8_t(text[c])), uint16_t(style)});
        }
        line.Items.push_back({0, 4});
        page.Lines.push_back(line);
    }
    w.AddPage(page);
    w.AddPage(TBookPage{});
    auto source = std::make_unique<TMemFile>();
    source->Data = w.Build();
    TBook book;
    LoadBook(book, std::move(source));

    TSurface surface(uint32_t(book.BookWidth), uint32_t(book.BookHeight));
    PageSurface = &surface;
    auto measure = [&] {
        std::vector<int32_t> sizes;
        for (auto& line : book.CurrentPage().Lines) {
            line->MeasureLine();
            sizes.push_back(line->Width);
            for (TViewItem& item : line->Items) {
                sizes.push_back(item.ItemHeight());
                sizes.push_back(item.ItemAscent());
            }
        }
        return sizes;
    };
    const std::vector<int32_t> first = measure();
    const uint64_t asked = surface.DeviceQueries;
    book.GoToPage(1);
    book.GoToPage(0); // its lines went, and are read anew
    ASSERT_TRUE(book.Pages[0]->Unloaded);
    // A new surface of the same device kind knows them as well.
    TSurface other(uint32_t(book.BookWidth), uint32_t(book.BookHeight));
    PageSurface = &other;
    EXPECT_EQ(measure(), first);
    EXPECT_EQ(other.DeviceQueries, 0u);
    PageSurface = &surface;
    book.GoToPage(1);
    book.GoToPage(0);
    EXPECT_EQ(measure(), first);
    EXPECT_EQ(surface.DeviceQueries, asked);
    PageSurface = nullptr;
    ClearImages();
    ResetStyles();
    Anchors.clear();
}
