// A Markdown book typeset with the real fonts, written, and read back
// with the reader's own loader, field by field against what was set.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/MyClasses.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/pixels/imageclass.h"
#include "tools/pagorix-pack/bookout.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/toolpaths.h"
#include "tools/pagorix-pack/typeset.h"

namespace {

// The fixture is parsed, its settings are applied, and Typeset turns it into Set, which then
// serves as the expected side of every comparison with the loaded book. WriteBook packs the same
// Set into bytes that pass through a memory file to LoadBook, so no book file touches the disk.
// The loaded side lies partly in TBook and partly in tables reached through Styles, StyleAt,
// ImageAt and Anchors. Book-wide fields and anchors are compared first, then each page's lines are
// loaded and matched item by item.
const char* const Fixture = R"(---
title: Read Back
author: A. Reader
publisher: Loader Press
edition: Second
page-width: 300
page-height: 400
paper-colour: #fffaf0
glyph-blend: 200
---
# First Chapter

The first paragraph is long enough to be broken into several justified lines, with
**bold** and *italic* words, a [web link](https://example.org/x) and a link to
[the second chapter](#second-chapter).[^a]

![A picture](pic.png)

# Second Chapter

Short text.

[^a]: A note.
)";

// Width and height differ, as do the three bytes of the colour, so swapped sides or swapped colour
// channels would show in the comparison.
TPicture Pic() {
    TPicture P;
    P.Width = 120;
    P.Height = 60;
    P.Cells.assign(size_t(P.Width) * size_t(P.Height), 0x336699);
    return P;
}

} // namespace

TEST(BookOut, ReadBackByTheReadersLoaderFieldByField) {
    SetToolFolder(EBOOK_BINARY_DIR "/tools/pagorix-pack");
    TFontLibrary Fonts;
#ifdef _WIN32
    // Wine shows the host's root folder as drive Z:, which lets a Windows build find the fonts of
    // a Linux host.
    Fonts.AddFolder("Z:/usr/share/fonts/truetype/liberation");
#endif
    TLibraryFonts Provider(Fonts);
    THyphenator Hyphens("en-us");
    TTypesetInput In;
    In.Chapters.push_back(ParseMarkdown(Fixture, "fixture.md"));
    // The settings in the front matter must reach In.Settings before Typeset runs, since page size
    // and margins decide where lines and pages break.
    for (const auto& [Key, V] : In.Chapters[0].Settings)
        ApplySetting(In.Settings, Key, V.first, "fixture.md");
    In.Fonts = &Provider;
    In.Hyphens = &Hyphens;
    In.Pictures = [](const std::string&) { return Pic(); };
    const TSetBook Set = Typeset(In);
    const std::vector<uint8_t> Bytes = WriteBook(Set, Fonts).Build();

    // The style table is shared beyond this test, so it is set up only if still empty.
    if (Styles.empty()) InitStyles();
    auto Source = std::make_unique<TMemFile>();
    Source->Write(Bytes.data(), int32_t(Bytes.size()));
    // The loader gets the same file object that was just written, so it is put back to the first
    // byte.
    Source->Seek(0);
    TBook Book;
    LoadBook(Book, std::move(Source));

    EXPECT_EQ(Book.Title, "Read Back");
    EXPECT_EQ(Book.Author, "A. Reader");
    EXPECT_EQ(Book.Publisher, "Loader Press");
    EXPECT_EQ(Book.Edition, "Second");
    // The loaded width is that of a spread: two pages of 300 give 600, while the height stays that
    // of one page.
    EXPECT_EQ(Book.BookWidth, 600);
    EXPECT_EQ(Book.BookHeight, 400);
    EXPECT_EQ(Book.LeftMargin, In.Settings.MarginOuter);
    EXPECT_EQ(Book.TopMargin, In.Settings.MarginTop);
    EXPECT_EQ(Book.BottomMargin, In.Settings.MarginBottom);
    EXPECT_EQ(Book.ColumnWidth(), Set.ColumnWidth);
    EXPECT_TRUE(Book.IsTwoPage());
    EXPECT_EQ(Book.FirstSpreadPage, 1);
    EXPECT_EQ(Book.GlyphKeyColour, 0xFFFAF0u);
    EXPECT_EQ(Book.GlyphBlend, 200);
    EXPECT_EQ(Book.BackgroundImage, -1);
    // The digit images follow one another from DigitImages, so offset 9 is the tenth and a shorter
    // run would fail here.
    ASSERT_NE(ImageAt(Book.DigitImages + 9), nullptr);

    ASSERT_EQ(Anchors.size(), Set.Anchors.size());
    for (size_t I = 0; I < Anchors.size(); ++I) {
        EXPECT_EQ(Anchors[I].Name, Set.Anchors[I].Name);
        EXPECT_EQ(Anchors[I].Page, Set.Anchors[I].Page);
    }
    ASSERT_EQ(Book.PageCount(), int32_t(Set.Pages.size()));
    size_t Glyphs = 0, Links = 0, Numbers = 0;
    for (int32_t P = 0; P < Book.PageCount(); ++P) {
        TPage& Page = *Book.Pages[size_t(P)];
        // Lines are read one page at a time from the source the book has kept, so Book.Source must
        // stay open throughout this loop.
        LoadPageLines(Page, *Book.Source);
        const TSetPage& Want = Set.Pages[size_t(P)];
        ASSERT_EQ(Page.Lines.size(), Want.Lines.size()) << "page " << P;
        for (size_t L = 0; L < Want.Lines.size(); ++L) {
            const TLine& Got = *Page.Lines[L];
            const TSetLine& W = Want.Lines[L];
            EXPECT_EQ(Got.Height, W.Height);
            EXPECT_EQ(Got.Ascent, W.Ascent);
            EXPECT_EQ(Got.Descent, W.Descent);
            EXPECT_EQ(Got.LeftIndent, W.LeftIndent);
            EXPECT_EQ(Got.RightIndent, W.RightIndent);
            EXPECT_EQ(Got.Align, W.Align);
            // Every set item is one item, but a page number is two (a
            // space that selects its font, then the reference).
            size_t K = 0;
            // K counts loaded items and may run ahead of the set ones: a glyph followed by a page
            // number are two set items but leave K at 3.
            for (const TSetItem& I : W.Items) {
                ASSERT_LT(K, Got.Items.size());
                const TViewItem& V = Got.Items[K++];
                const TStyle* St = StyleAt(V.Style);
                ASSERT_NE(St, nullptr);
                switch (I.Kind) {
                case TSetItem::ikGlyph:
                case TSetItem::ikSpace: {
                    // Letters and spaces are images too, with the same style kind as a keyed
                    // picture below, and the item's code is the image to look up.
                    EXPECT_EQ(St->Kind, 4);
                    const TImageItem* Img = ImageAt(V.Code);
                    ASSERT_NE(Img, nullptr);
                    // The picture advances the pen by exactly the set width.
                    EXPECT_EQ(int32_t(Img->ImageWidth()) - Img->Overlap, I.Width);
                    EXPECT_EQ(St->LinkText, Set.Styles[I.Style].Link);
                    Links += St->LinkText.empty() ? 0 : 1;
                    ++Glyphs;
                    break;
                }
                case TSetItem::ikPicture: {
                    const TSetPicture& Pic = Set.Pictures[size_t(I.Picture)];
                    EXPECT_EQ(St->Kind, Pic.Keyed ? 4 : 2);
                    const TImageItem* Img = ImageAt(V.Code);
                    ASSERT_NE(Img, nullptr);
                    EXPECT_EQ(int32_t(Img->ImageWidth()), Pic.Picture.Width);
                    EXPECT_EQ(int32_t(Img->ImageHeight()), Pic.Picture.Height);
                    EXPECT_EQ(Img->Baseline, Pic.Baseline);
                    // Only the low 24 bits, the colour, are compared; the loaded cell's top byte
                    // is left out.
                    EXPECT_EQ(Img->Image->CellAt(0, 0) & 0xFFFFFF, Pic.Picture.Cells[0]);
                    break;
                }
                case TSetItem::ikAnchor:
                    EXPECT_EQ(V.Style, 3);
                    EXPECT_EQ(V.Code, I.Anchor);
                    break;
                case TSetItem::ikPageNumber: {
                    EXPECT_EQ(St->Kind, 1);
                    EXPECT_EQ(V.Code, 32);
                    ASSERT_LT(K, Got.Items.size());
                    // The second item refers to the anchor and not to a page number; the anchor's
                    // page was compared earlier.
                    const TViewItem& N = Got.Items[K++];
                    EXPECT_EQ(N.Style, 4);
                    EXPECT_EQ(N.Code, I.Anchor);
                    ++Numbers;
                    break;
                }
                }
            }
            // Without this an extra item at the end of the loaded line would go unnoticed.
            EXPECT_EQ(K, Got.Items.size());
        }
    }
    // These totals keep the test from passing on a book with hardly any text or links, where the
    // loops would have little to compare.
    EXPECT_GT(Glyphs, 100u);
    EXPECT_GT(Links, 5u);
    EXPECT_EQ(Numbers, 2u); // the two chapters in the contents
}
