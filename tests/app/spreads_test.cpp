// Spreads composed off the screen: the pages a turn may reach, composing
// them ahead and handing them over, the picture and links of a composed
// spread, and a damaged page in it.
#include "reader/app/spreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "reader/book/anchorz.h"
#include "reader/book/bookclass.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/pixels/imageclass.h"
#include "tools/bookwriter/bookwriter.h"

using namespace pagorix;

namespace {

// A two-page book (spreads from page 1; or one of one column) of Pages
// pages, each with a few lines of text, one of them a link.
std::vector<uint8_t> SpreadBook(int Pages, int32_t Width = 600, bool TwoPage = true) {
    TBookWriter W;
    W.Title = "Spreads";
    W.BookWidth = Width;
    W.BookHeight = 200;
    W.LeftMargin = 20;
    W.RightMargin = TwoPage ? Width / 2 + 20 : 20;
    W.TopMargin = 20;
    W.BottomMargin = 30;
    W.FirstSpreadPage = 1;
    W.SpineLine = 1;
    W.SpineColour = 0x00808080;
    W.AddImage(TBookImage{0, 0, 1, 1, {0x00FFFFFF}});
    for (int D = 0; D < 10; ++D) {
        const int32_t I =
            W.AddImage(TBookImage{8, 0, 5, 8, std::vector<uint32_t>(40, 0x00100000u * (D + 1))});
        if (D == 0) W.DigitImages = I;
    }
    const int Text = W.AddStyle(TBookStyle{"Serif", 0, 10, 0, 1, ""});
    const int Link = W.AddStyle(TBookStyle{"Serif", 4, 10, 0x00FF0000, 1, "#end"});
    W.AddAnchor("end", Pages - 1);
    for (int P = 0; P < Pages; ++P) {
        TBookPage Page;
        for (int L = 0; L < 4; ++L) {
            TBookLine Line;
            Line.Height = 20;
            Line.Ascent = 15;
            Line.Descent = 5;
            Line.Align = uint8_t(L % 4);
            const std::string S = "page " + std::to_string(P) + " line " + std::to_string(L);
            for (char C : S)
                Line.Items.push_back({uint16_t(uint8_t(C)), uint16_t(L == 2 ? Link : Text)});
            Page.Lines.push_back(Line);
        }
        W.AddPage(Page);
    }
    return W.Build();
}

struct Spreads : ::testing::Test {
    void SetUp() override { InitStyles(); }
    void TearDown() override {
        ClearImages();
        InitStyles();
        Anchors.clear();
    }
    void Open(const std::vector<uint8_t>& Bytes) {
        Data = Bytes;
        LoadBook(Book, std::make_unique<TPtrFile>(static_cast<const void*>(Data.data()),
                                                  int32_t(Data.size())));
    }
    // White paper of the width page P is shown at.
    std::unique_ptr<TXif> Paper(int32_t P) {
        auto B = std::make_unique<TXif>(uint32_t(ShownWidth(Book, P)), uint32_t(Book.BookHeight));
        B->Clear(0x00FFFFFF);
        return B;
    }
    std::unique_ptr<TSurface> Surface(int32_t Width) {
        auto S = std::make_unique<TSurface>(uint32_t(Width), uint32_t(Book.BookHeight));
        Maps.push_back(std::make_unique<T2D>(Width, Book.BookHeight));
        S->LinkMap = Maps.back().get();
        return S;
    }
    std::vector<uint8_t> Data;
    TBook Book;
    std::vector<std::unique_ptr<T2D>> Maps;
};

std::vector<TCell> Cells(TXif& V) {
    return std::vector<TCell>(V.Bits, V.Bits + size_t(V.Width) * V.Height);
}

// The link map's items as (code, style) per cell, and whether each points
// into Pages.
struct TLinks {
    std::vector<std::pair<int, int>> Cells;
    bool InPages = true;
    size_t Marked = 0;
};
TLinks Links(const T2D& Map, const TSpreadPages& Pages) {
    std::set<const TViewItem*> Own;
    for (const auto& P : Pages.Pages)
        for (const auto& L : P->Lines)
            for (const TViewItem& I : L->Items)
                Own.insert(&I);
    TLinks R;
    for (const TViewItem* I : Map.Cells) {
        R.Cells.push_back(I ? std::make_pair(int(I->Code), int(I->Style)) : std::make_pair(-1, -1));
        if (I) {
            ++R.Marked;
            R.InPages = R.InPages && Own.count(I) != 0;
        }
    }
    return R;
}

} // namespace

TEST_F(Spreads, TheTurnsFromAPageAreWhereNextAndPrevGo) {
    Open(SpreadBook(8));
    struct TCase {
        int32_t Shown, Heading, Width;
        int32_t First, Second;
    } Cases[] = {
        {3, 1, 600, 5, 1},   {3, -1, 600, 1, 5}, {7, 1, 600, -1, 5}, // the last spread: none after
        {1, 1, 600, 3, -1},                                          // page 0 is shown half as wide
        {0, 1, 300, -1, -1}, // and spreads are twice as wide
        {6, 1, 600, -1, 4},  // 8 is past the end
    };
    for (const TCase& C : Cases) {
        int32_t Want[2];
        TSpreadsAhead::Wanted(Book, C.Shown, C.Heading, C.Width, Want);
        EXPECT_EQ(Want[0], C.First) << C.Shown << " " << C.Heading;
        EXPECT_EQ(Want[1], C.Second) << C.Shown << " " << C.Heading;
    }
    // A one-column book steps by one, and page 0 has nothing before it.
    Open(SpreadBook(4, 250, false));
    ASSERT_FALSE(Book.IsTwoPage());
    int32_t Want[2];
    TSpreadsAhead::Wanted(Book, 0, 1, 250, Want);
    EXPECT_EQ(Want[0], 1);
    EXPECT_EQ(Want[1], -1);
    TSpreadsAhead::Wanted(Book, 2, -1, 250, Want);
    EXPECT_EQ(Want[0], 1);
    EXPECT_EQ(Want[1], 3);
}

TEST_F(Spreads, AComposedSpreadIsThePageAsShownWhateverTheBookHoldsAndLinksIntoItsOwnPages) {
    Open(SpreadBook(8));
    auto Back = Paper(3);
    auto A = Surface(600), B = Surface(600);
    TSpreadPages PA, PB;
    TSurface* Saved = PageSurface;
    ComposeSpread(Book, 3, *Back, *A, PA);
    EXPECT_EQ(PageSurface, Saved);
    ASSERT_EQ(PA.Pages.size(), 2u);
    EXPECT_EQ(PA.DamagedPage, -1);
    EXPECT_EQ(PA.Pages[0]->Lines[0]->Items[5].Code, '3');
    EXPECT_EQ(PA.Pages[1]->Lines[0]->Items[5].Code, '4');
    // The book's own pages stay unread, and once read and widened by a
    // paint they give the same picture.
    EXPECT_TRUE(Book.Pages[3]->Unloaded);
    EXPECT_TRUE(Book.Pages[4]->Unloaded);
    Book.GoToPage(3);
    Book.CurrentPage();
    Book.FacingPage();
    ComposeSpread(Book, 3, *Back, *B, PB);
    EXPECT_TRUE(Cells(*A) == Cells(*B));
    const TLinks LA = Links(*A->LinkMap, PA), LB = Links(*B->LinkMap, PB);
    EXPECT_GT(LA.Marked, 20u);
    EXPECT_TRUE(LA.InPages);
    EXPECT_TRUE(LB.InPages);
    EXPECT_EQ(LA.Cells, LB.Cells);
    // The spine, the outline and both page numbers (3, then 4) are there.
    EXPECT_EQ(A->CellAt(299, 50), 0x00808080u);
    EXPECT_EQ(A->CellAt(0, 50), 0u);
    auto Digit = [&](int32_t X0, int32_t X1) {
        TCell Found = 0;
        for (int32_t y = 150; y < 200; ++y)
            for (int32_t x = X0; x < X1; ++x)
                if ((A->CellAt(x, y) & 0xFFFF) == 0 && A->CellAt(x, y) >= 0x00100000u)
                    Found = A->CellAt(x, y); // a digit picture: (digit + 1) << 20
        return Found;
    };
    EXPECT_EQ(Digit(1, 299), 0x00400000u);
    EXPECT_EQ(Digit(301, 599), 0x00500000u);
}

TEST_F(Spreads, ADamagedPageIsDrawnEmptyAndNamed) {
    std::vector<uint8_t> Bytes = SpreadBook(8);
    Open(Bytes);
    const int32_t At = Book.Pages[4]->Offset;
    for (int32_t K = At + 17; K < At + 40; ++K)
        Bytes[size_t(K)] ^= 0x3C;
    Open(Bytes);
    auto Back = Paper(3);
    auto S = Surface(600);
    TSpreadPages P;
    ComposeSpread(Book, 3, *Back, *S, P);
    EXPECT_EQ(P.DamagedPage, 4);
    EXPECT_NE(P.Damage.find("page block at offset " + std::to_string(At)), std::string::npos)
        << P.Damage;
    ASSERT_EQ(P.Pages.size(), 2u);
    EXPECT_FALSE(P.Pages[0]->Lines.empty());
    EXPECT_TRUE(P.Pages[1]->Lines.empty());
    // The right page is bare paper between its outline, spine and number.
    int Ink = 0;
    for (int32_t y = 1; y < 140; ++y)
        for (int32_t x = 302; x < 598; ++x)
            Ink += S->CellAt(x, y) != 0x00FFFFFFu;
    EXPECT_EQ(Ink, 0);
}

TEST_F(Spreads, NeighboursAreComposedOneAtATimeLikeAFreshCompositionAndHandedOver) {
    Open(SpreadBook(12));
    auto Back = Paper(5);
    TSpreadsAhead Ahead;
    // Forward first, then back; then nothing is missing.
    ASSERT_TRUE(Ahead.ComposeOne(Book, 5, 1, 600, *Back));
    ASSERT_EQ(Ahead.Kept().size(), 1u);
    EXPECT_EQ(Ahead.Kept()[0]->Page, 7);
    ASSERT_TRUE(Ahead.ComposeOne(Book, 5, 1, 600, *Back));
    EXPECT_EQ(Ahead.Kept()[1]->Page, 3);
    EXPECT_FALSE(Ahead.ComposeOne(Book, 5, 1, 600, *Back));
    // Each is what a fresh composition gives, links and all; its window
    // image is a copy of it.
    for (const auto& K : Ahead.Kept()) {
        auto Fresh = Surface(600);
        TSpreadPages Pages;
        ComposeSpread(Book, K->Page, *Back, *Fresh, Pages);
        EXPECT_TRUE(Cells(*K->Surface) == Cells(*Fresh)) << K->Page;
        EXPECT_EQ(Links(*K->LinkMap, K->Shown).Cells, Links(*Fresh->LinkMap, Pages).Cells);
        EXPECT_TRUE(Links(*K->LinkMap, K->Shown).InPages);
        EXPECT_EQ(K->Surface->LinkMap, K->LinkMap.get());
        ASSERT_NE(K->Composite, nullptr);
        EXPECT_TRUE(K->CompositeClean);
        EXPECT_TRUE(Cells(*K->Composite) == Cells(*Fresh)) << K->Page;
    }
    // A turn takes one; none of another width or page is there.
    EXPECT_EQ(Ahead.Take(7, 300), nullptr);
    EXPECT_EQ(Ahead.Take(9, 600), nullptr);
    std::unique_ptr<TComposedSpread> Seven = Ahead.Take(7, 600);
    ASSERT_NE(Seven, nullptr);
    EXPECT_EQ(Seven->Page, 7);
    // The spread left behind is kept while it is a neighbour (5 of 7), and
    // what is no longer one (3) goes; the one missing (9) is composed next.
    auto Five = std::make_unique<TComposedSpread>();
    Five->Page = 5;
    Five->Surface = Surface(600);
    Ahead.Keep(std::move(Five), Book, 7, 1, 600);
    std::vector<int32_t> Kept;
    for (const auto& K : Ahead.Kept())
        Kept.push_back(K->Page);
    EXPECT_EQ(Kept, std::vector<int32_t>{5});
    ASSERT_TRUE(Ahead.ComposeOne(Book, 7, 1, 600, *Back));
    EXPECT_EQ(Ahead.Kept().back()->Page, 9);
    // Going back, the spread behind comes first.
    Ahead.Reset();
    ASSERT_TRUE(Ahead.ComposeOne(Book, 7, -1, 600, *Back));
    EXPECT_EQ(Ahead.Kept()[0]->Page, 5);
}

TEST_F(Spreads, PagesTooLargeAreNotComposedAhead) {
    Open(SpreadBook(6, 4000));
    Book.BookHeight = 1200; // 4000 x 1200 cells: above the limit
    ASSERT_GT(int64_t(Book.BookWidth) * Book.BookHeight, TSpreadsAhead::MaxCells);
    TXif Back(4000, 1200);
    TSpreadsAhead Ahead;
    EXPECT_FALSE(Ahead.ComposeOne(Book, 3, 1, 4000, Back));
    EXPECT_TRUE(Ahead.Kept().empty());
}
