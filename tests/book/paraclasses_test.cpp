// Items, lines and pages: measuring by kind, the width cache, the line's
// control codes and unloading.
#include "reader/book/paraclasses.h"

#include <gtest/gtest.h>

#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/pixels/imageclass.h"
#include "tests/book/book_fixtures.h"

namespace {

// Styles 5 (text, 12 points -> height 16) and 6 (text, 9 points, height 12);
// pictures 0 (3 x 2, baseline 2, overlap 1) and 1 (5 x 4); one anchor.
class Paraclasses : public testing::Test {
  protected:
    // Styles, images and anchors are globals, so both tables are emptied first; the indexes and
    // picture numbers the cases use then depend only on what is registered below.
    void SetUp() override {
        InitStyles();
        ClearImages();
        TStyle S;
        S.Kind = skChar;
        SetFontName(S.Font, "Serif");
        S.Font.Size = 12;
        Text = RegisterStyle(S);
        // The same TStyle is changed and registered again. The two indexes must stay distinct,
        // since the cases expect height 16 for one and 12 for the other.
        S.Font.Size = 9;
        Small = RegisterStyle(S);
        TBookWriter W; // only for its picture block
        // The pixel vector has to hold width times height entries: 6 for 3 x 2 here, 20 for 5 x 4
        // in the next picture.
        W.AddImage({2, 1, 3, 2, std::vector<uint32_t>(6, 1)});
        W.AddImage({4, 0, 5, 4, std::vector<uint32_t>(20, 2)});
        TMemFile Block;
        Block.Data = W.ImageBlockBytes();
        TReader R(Block, "images");
        // The count is read through R, and the images that follow it are then read from the same
        // Block, so the count has to come first.
        for (int32_t N = R.Int32("count"); N > 0; --N)
            AddImage(Block);
        Anchors = {{"a", 7}};
    }
    // Leaves the globals empty again, so tests outside this fixture don't see these styles,
    // pictures or anchors.
    void TearDown() override {
        InitStyles();
        ClearImages();
        Anchors.clear();
    }
    int32_t Text = 0, Small = 0;
    // As a member it is constructed before SetUp and destroyed after TearDown, so a measuring
    // surface exists for the whole of a test.
    bookfix::TSurfaceScope Scope;
};

TViewItem Item(uint16_t Code, int32_t Style) {
    return TViewItem(Code, uint16_t(Style));
}

} // namespace

TEST_F(Paraclasses, ItemsMeasureByKind) {
    // Both fonts give 'A' the width 10; only height and ascent tell the small font apart. The
    // anchor page number is four digits of 6, so 24.
    const int32_t W = 10, Space = 4;
    struct TCase {
        const char* Name;
        uint16_t Code;
        int32_t Style;
        int32_t Width, Height, Ascent, Overlap;
    } Cases[] = {
        {"character", 'A', Text, W, 16, 12, 0},
        {"character in the small font", 'A', Small, W, 12, 9, 0},
        {"hard space is a space", 31, Text, Space, 16, 12, 0},
        {"code 150 has no width", 150, Text, 0, 16, 12, 0},
        {"picture", 0, siPicture, 3, 2, 2, 1},
        {"glyph picture", 1, siGlyph, 5, 4, 4, 0},
        {"missing picture", 2, siPicture, 0, 0, 0, 0},
        {"control code", 5, siControl, 0, 0, 0, 0},
        {"anchor mark", 0, siAnchorMark, 0, 0, 0, 0},
        {"anchor page number: \"0000\"", 0, siAnchorPage, 4 * 6, 16, 12, 0},
        {"missing anchor", 1, siAnchorPage, 0, 0, 0, 0},
        {"missing style", 'A', 999, 0, 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Style 4 measures in the font in use: the 12-point one.
        PageSurface->SelectStyle(Text);
        TViewItem I(C.Code, uint16_t(C.Style));
        EXPECT_EQ(I.ItemWidth(), C.Width);
        EXPECT_EQ(I.ItemHeight(), C.Height);
        EXPECT_EQ(I.ItemAscent(), C.Ascent);
        EXPECT_EQ(I.ItemOverlap(), C.Overlap);
    }
}

// Width is -1 until an item has been measured. A width found for text is kept there, and changing
// the code or style discards it.
TEST_F(Paraclasses, WidthCache) {
    bookfix::TCountingText& T = *Scope.Text;
    TViewItem A('W', uint16_t(Text));
    EXPECT_EQ(A.Width, -1);
    EXPECT_EQ(A.ItemWidth(), 15);
    EXPECT_EQ(A.Width, 15);
    // Taken after the first measuring, so the next ItemWidth call must leave the counter where it
    // is.
    const int Measured = T.Measures;
    EXPECT_EQ(A.ItemWidth(), 15);
    EXPECT_EQ(T.Measures, Measured); // cached
    A.Width += 3;                    // as justification leaves it
    EXPECT_EQ(A.ItemWidth(), 18);
    // Had the old width survived the new code, this would still give 18 instead of 3.
    A.SetCode('i');
    EXPECT_EQ(A.ItemWidth(), 3);
    A.SetStyle(uint16_t(siControl));
    EXPECT_EQ(A.ItemWidth(), 0);

    TViewItem Zero(150, uint16_t(Text));
    EXPECT_EQ(Zero.ItemWidth(), 0);
    EXPECT_EQ(Zero.Width, -1); // measured anew each time

    TViewItem Picture(1, uint16_t(siPicture));
    EXPECT_EQ(Picture.ItemWidth(), 5);
    EXPECT_EQ(Picture.Width, -1); // pictures are not cached

    // Consecutive items of one style select its font once.
    const int Selects = T.Selects;
    // The last style selected was Text, so B has to switch to Small and C finds it already
    // selected: one more selection in total.
    TViewItem B('x', uint16_t(Small)), C('y', uint16_t(Small));
    B.ItemWidth();
    C.ItemWidth();
    EXPECT_EQ(T.Selects, Selects + 1);
}

TEST_F(Paraclasses, NoSurfaceMeasuresNothingAndCachesNothing) {
    TSurface* Saved = PageSurface;
    PageSurface = nullptr;
    TViewItem A('A', uint16_t(Text));
    EXPECT_EQ(A.ItemWidth(), 0);
    EXPECT_EQ(A.Width, -1);
    EXPECT_EQ(A.ItemHeight(), 0);
    PageSurface = Saved;
    // With the surface back the item measures 10; a 0 cached while there was none would show up
    // here.
    EXPECT_EQ(A.ItemWidth(), 10);
}

TEST_F(Paraclasses, AnyInstalledMeasurerMeasuresText) {
    // The book needs no surface: whatever measurer is installed measures.
    struct TFixed final : TItemMeasurer {
        std::vector<int32_t> Selected;
        void SelectStyle(int32_t Index) override { Selected.push_back(Index); }
        // Seven per character, so 'A' gives 7 and the four digits of "0000" give 28.
        int32_t TextWidth(const std::string& S) override { return 7 * int32_t(S.size()); }
        int32_t TextHeight(const std::string&) override { return 9; }
        int32_t TextAscent() override { return 6; }
    } Fixed;
    TItemMeasurer* Saved = ItemMeasurer;
    ItemMeasurer = &Fixed;
    TViewItem A('A', uint16_t(Text));
    EXPECT_EQ(A.ItemWidth(), 7);
    EXPECT_EQ(A.ItemHeight(), 9);
    EXPECT_EQ(A.ItemAscent(), 6);
    TViewItem Number(0, uint16_t(siAnchorPage)); // "0000" in the font in use
    EXPECT_EQ(Number.ItemWidth(), 28);
    // Width, height and ascent of A each ask for the style once, and Number asks for none. Items
    // don't skip repeated selections themselves; that is left to the measurer.
    EXPECT_EQ(Fixed.Selected, (std::vector<int32_t>{Text, Text, Text}));
    // Fixed is local to this test, so the global pointer must be put back before it goes out of
    // scope.
    ItemMeasurer = Saved;
}

TEST_F(Paraclasses, AddItemControlCodes) {
    struct TCase {
        const char* Name;
        uint16_t Code;
        int32_t Style;
        uint8_t Align;
        size_t Items;
        int32_t Width;
    } Cases[] = {
        {"code 1: left", 1, siControl, laLeft, 1, 0},
        {"code 3: centre, item kept", 3, siControl, laCentre, 1, 0},
        {"code 4: justify", 4, siControl, laJustify, 1, 0},
        {"code 13 is dropped", 13, siControl, laRight, 0, 0},
        {"code 5 only marks", 5, siControl, laRight, 1, 0},
        {"code 3 of another style is no control", 3, siAnchorMark, laRight, 1, 0},
        {"a character adds its width", 'A', Text, laRight, 1, 10},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starting from laRight makes a change by codes 1, 3 and 4 visible. Code 2 sets laRight
        // itself, so it is tried below on a line that starts at laLeft.
        TLine L(laRight);
        L.AddItem(Item(C.Code, C.Style));
        EXPECT_EQ(L.Align, C.Align);
        EXPECT_EQ(L.Items.size(), C.Items);
        EXPECT_EQ(L.Width, C.Width);
    }
    // A dropped item leaves nothing; a kept one is a copy in the line.
    TLine L(laLeft);
    L.AddItem(Item(13, siControl));
    TViewItem Align = Item(2, siControl);
    L.AddItem(Align);
    // Changing the original after it was added must not reach the line, whose item still has code
    // 2.
    Align.SetCode(7);
    ASSERT_EQ(L.Items.size(), 1u);
    EXPECT_EQ(L.Items[0].Code, 2);
    EXPECT_EQ(L.Align, laRight);
}

TEST_F(Paraclasses, MeasureLineLeavesATrailingSpaceOutOnlyWhenAlignedRightOrCentre) {
    struct TCase {
        uint8_t Align;
        bool TrailingSpace;
        int32_t Width;
    } Cases[] = {{laLeft, true, 10 + 4 + 10 + 4},
                 {laJustify, true, 28},
                 {laRight, true, 24},
                 {laCentre, true, 24},
                 {laRight, false, 10 + 4 + 10},
                 {laCentre, false, 24}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << "align " << int(C.Align) << " space " << C.TrailingSpace);
        TLine L(C.Align);
        // Items are pushed directly, bypassing AddItem, so the width can come only from
        // MeasureLine.
        L.Items.push_back(Item('A', Text));
        L.Items.push_back(Item(' ', Text));
        L.Items.push_back(Item('B', Text));
        if (C.TrailingSpace) L.Items.push_back(Item(' ', Text));
        L.LeftIndent = 7;
        L.RightIndent = 2;
        // A stale value that MeasureLine must replace, not add to. The indents, 7 + 2 = 9, are
        // counted only by FullWidth.
        L.Width = 12345;
        L.MeasureLine();
        EXPECT_EQ(L.Width, C.Width);
        EXPECT_EQ(L.FullWidth(), C.Width + 9);
    }
    TLine Empty(laCentre);
    Empty.Width = 5;
    Empty.MeasureLine();
    EXPECT_EQ(Empty.Width, 0);
    TLine Huge(laLeft);
    // The sum INT32_MAX - 1 + 100 doesn't fit in 32 bits, so FullWidth stops at INT32_MAX instead
    // of wrapping to a negative width.
    Huge.Width = INT32_MAX - 1;
    Huge.LeftIndent = 100;
    EXPECT_EQ(Huge.FullWidth(), INT32_MAX);
}

// Lines are dropped only when the page has a nonzero Offset and isn't marked Unloaded yet. At
// offset 0 the page keeps its lines and its flag; one already marked is left as it is, even with
// two lines in it.
TEST_F(Paraclasses, UnloadPage) {
    struct TCase {
        int32_t Offset;
        bool Unloaded;
        size_t Lines;
        bool UnloadedAfter;
    } Cases[] = {{0, false, 2, false}, {1700, false, 0, true}, {1700, true, 2, true}};
    for (const TCase& C : Cases) {
        TPage P;
        P.Offset = C.Offset;
        P.Unloaded = C.Unloaded;
        P.Lines.push_back(std::make_unique<TLine>());
        P.Lines.push_back(std::make_unique<TLine>());
        P.UnloadPage();
        EXPECT_EQ(P.Lines.size(), C.Lines) << C.Offset << C.Unloaded;
        EXPECT_EQ(P.Unloaded, C.UnloadedAfter);
    }
}
