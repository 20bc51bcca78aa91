// The book object: spread geometry, both step rules, SpreadStart, the
// notifications and the load/unload invariant.
#include "reader/book/bookclass.h"

#include <gtest/gtest.h>

#include <new>

#include "reader/book/loading.h"
#include "tests/book/book_fixtures.h"

namespace {

// A book of Count pages without a source (pages with no block).
void Pages(TBook& B, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I)
        B.Pages.push_back(std::make_unique<TPage>());
}

// Two columns when 2 * (BookWidth - margins) < BookWidth.
void Geometry(TBook& B, bool TwoPage, int32_t FirstSpread) {
    B.BookWidth = 600;
    B.LeftMargin = 20;
    B.RightMargin = TwoPage ? 310 : 20;
    B.FirstSpreadPage = FirstSpread;
}

struct TEvents {
    std::vector<int32_t> Changes;
    int Ends = 0;
    void Bind(TBook& B) {
        B.OnPageChange = [this, &B] { Changes.push_back(B.PageIndex); };
        B.OnEnd = [this] { ++Ends; };
    }
};

} // namespace

TEST(Bookclass, Geometry) {
    TBook B;
    Geometry(B, true, 1);
    EXPECT_EQ(B.ColumnWidth(), 270);
    EXPECT_TRUE(B.IsTwoPage());
    Geometry(B, false, 1);
    EXPECT_EQ(B.ColumnWidth(), 560);
    EXPECT_FALSE(B.IsTwoPage());
    B.BookWidth = 100;
    B.LeftMargin = 25;
    B.RightMargin = 25; // 2 * 50 is not less than 100
    EXPECT_FALSE(B.IsTwoPage());
    B.BookWidth = INT32_MIN;
    B.LeftMargin = INT32_MAX;
    EXPECT_EQ(B.ColumnWidth(), INT32_MIN); // saturates, no overflow
}

TEST(Bookclass, NextAndPrevStepByTheirOwnRules) {
    struct TCase {
        const char* Name;
        bool TwoPage;
        int32_t FirstSpread, Count, Start;
        bool Forward;
        std::vector<int32_t> Visits;
        int Ends; // OnEnd raised once the visits are done
    } Cases[] = {
        {"two-column, spreads from 1, forward", true, 1, 10, 0, true, {1, 3, 5, 7, 9}, 1},
        {"two-column, spreads from 1, backward", true, 1, 10, 9, false, {7, 5, 3, 1, 0}, 0},
        {"two-column, spreads from 0, forward", true, 0, 6, 0, true, {2, 4}, 1},
        {"two-column, spreads from 0, backward", true, 0, 6, 4, false, {2, 0}, 0},
        {"spreads from 3: single pages first", true, 3, 8, 0, true, {1, 2, 3, 5, 7}, 1},
        {"spreads from 3, backward from 4", true, 3, 8, 4, false, {2, 1, 0}, 0},
        {"spreads from 3, backward from 5", true, 3, 8, 5, false, {3, 2, 1, 0}, 0},
        {"one column steps by one", false, 1, 4, 0, true, {1, 2, 3}, 1},
        {"one column backward", false, 1, 4, 3, false, {2, 1, 0}, 0},
        {"one page", true, 0, 1, 0, true, {}, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBook B;
        Pages(B, C.Count);
        Geometry(B, C.TwoPage, C.FirstSpread);
        B.GoToPage(C.Start);
        TEvents E;
        E.Bind(B);
        for (size_t I = 0; I < C.Visits.size() + 1; ++I)
            C.Forward ? B.NextPage() : B.PrevPage();
        EXPECT_EQ(E.Changes, C.Visits);
        EXPECT_EQ(E.Ends, C.Ends);
        EXPECT_EQ(B.PageIndex, C.Visits.empty() ? C.Start : C.Visits.back());
    }
}

TEST(Bookclass, SpreadStart) {
    struct TCase {
        int32_t FirstSpread, I, Start;
    } Cases[] = {{1, 0, -1}, {1, 1, 1}, {1, 2, 1},   {1, 5, 5},   {0, 0, 0},
                 {0, 3, 2},  {2, 7, 6}, {1, -2, -3}, {0, -1, -2}, {1, INT32_MIN, INT32_MIN}};
    for (const TCase& C : Cases) {
        TBook B;
        B.FirstSpreadPage = C.FirstSpread;
        EXPECT_EQ(B.SpreadStart(C.I), C.Start) << C.FirstSpread << " " << C.I;
    }
    TBook B;
    Pages(B, 4);
    B.FirstSpreadPage = 1;
    B.GoToPage(2);
    B.GoToPage(B.SpreadStart(0)); // -1 shows page 0
    EXPECT_EQ(B.PageIndex, 0);
}

TEST(Bookclass, GoToPage) {
    TBook B;
    TEvents E;
    E.Bind(B);
    B.GoToPage(3); // no pages: nothing
    EXPECT_EQ(B.PageIndex, 0);
    EXPECT_EQ(E.Ends, 0);
    Pages(B, 5);
    struct TStep {
        int32_t To, Index;
        size_t Changes;
        int Ends;
    } Steps[] = {{0, 0, 0, 0}, {-4, 0, 0, 0}, {3, 3, 1, 0},  {3, 3, 1, 0},
                 {5, 3, 1, 1}, {4, 4, 2, 1},  {-1, 0, 3, 1}, {INT32_MAX, 0, 3, 2}};
    for (const TStep& S : Steps) {
        B.GoToPage(S.To);
        EXPECT_EQ(B.PageIndex, S.Index) << S.To;
        EXPECT_EQ(E.Changes.size(), S.Changes) << S.To;
        EXPECT_EQ(E.Ends, S.Ends) << S.To;
    }
    B.PageIndex = 9; // beyond the last page: taken as 0, so going to 0 is no change
    B.GoToPage(0);
    EXPECT_EQ(B.PageIndex, 0);
    EXPECT_EQ(E.Changes.size(), 3u);
    B.GoToPage(2);
    EXPECT_EQ(B.PageIndex, 2);
}

TEST(Bookclass, PagesWithoutABook) {
    TBook B;
    TPage& P = B.CurrentPage();
    EXPECT_TRUE(P.Lines.empty());
    EXPECT_FALSE(P.Unloaded);
    EXPECT_EQ(B.FacingPage(), nullptr);
    B.NextPage();
    B.PrevPage();
    EXPECT_EQ(B.PageIndex, 0);
}

TEST(Bookclass, OnlyTheShownPagesHoldLines) {
    bookfix::TSample S = bookfix::SampleBook(8);
    TBook B;
    LoadBook(B, bookfix::Source(S.Writer.Build()));
    Geometry(B, true, 1);
    auto Loaded = [&] {
        std::vector<int32_t> L;
        for (int32_t I = 0; I < B.PageCount(); ++I)
            if (!B.Pages[size_t(I)]->Unloaded) L.push_back(I);
        return L;
    };
    EXPECT_EQ(Loaded(), std::vector<int32_t>{}); // nothing decompressed at load
    struct TStep {
        int32_t To;
        bool Facing;
        std::vector<int32_t> Loaded;
    } Steps[] = {
        {3, true, {3, 4}}, {5, true, {5, 6}}, {3, false, {3}}, {7, true, {7}}, {0, false, {0}}};
    for (const TStep& St : Steps) {
        B.GoToPage(St.To);
        // Moving never loads: only what was shown is dropped.
        for (int32_t I : Loaded())
            EXPECT_TRUE(I == St.To || I == St.To + 1) << I;
        TPage& Page = B.CurrentPage();
        ASSERT_EQ(Page.Lines.size(), 2u);
        EXPECT_EQ(Page.Lines[0]->Items[0].Code, St.To); // read again from the source
        TPage* Facing = St.Facing ? B.FacingPage() : nullptr;
        if (St.Facing && St.To + 1 < B.PageCount()) {
            ASSERT_NE(Facing, nullptr);
            ASSERT_EQ(Facing->Lines.size(), 2u);
            EXPECT_EQ(Facing->Lines[0]->Items[0].Code, St.To + 1);
        }
        EXPECT_EQ(Loaded(), St.Loaded) << "at " << St.To;
    }
    B.GoToPage(7);
    EXPECT_EQ(B.FacingPage(), nullptr); // the last page has none
    EXPECT_EQ(B.PageError, "");
}

TEST(Bookclass, APageThatFindsNoMemoryIsReadAgainLater) {
    // A book source that runs out of memory while Starved is set.
    class TStarvedFile : public TMemFile {
      public:
        int32_t Read(void* Buffer, int32_t Count) override {
            if (Starved) throw std::bad_alloc();
            return TMemFile::Read(Buffer, Count);
        }
        bool Starved = false;
    };
    bookfix::TSample S = bookfix::SampleBook(3);
    auto Source = std::make_unique<TStarvedFile>();
    Source->Data = S.Writer.Build();
    TStarvedFile& File = *Source;
    TBook B;
    LoadBook(B, std::move(Source));
    B.GoToPage(1);
    File.Starved = true;
    EXPECT_THROW(B.CurrentPage(), std::bad_alloc);
    EXPECT_TRUE(B.Pages[1]->Unloaded); // not taken for a damaged page
    EXPECT_EQ(B.PageError, "");
    try {
        LoadPageLines(*B.Pages[1], File);
        ADD_FAILURE() << "no error";
    } catch (const EBookMemory& E) {
        EXPECT_NE(std::string(E.what()).find("not enough memory"), std::string::npos) << E.what();
    }
    EXPECT_TRUE(B.Pages[1]->Unloaded);
    File.Starved = false;
    ASSERT_EQ(B.CurrentPage().Lines.size(), 2u);
    EXPECT_EQ(B.CurrentPage().Lines[0]->Items[0].Code, 1);
    // At load time the same is told apart from a damaged book.
    auto Hungry = std::make_unique<TStarvedFile>();
    Hungry->Data = S.Writer.Build();
    Hungry->Starved = true;
    TBook Other;
    EXPECT_THROW(LoadBook(Other, std::move(Hungry)), EBookMemory);
}

TEST(Bookclass, PageAfterAndBeforeAreWhereTheStepsGo) {
    for (bool TwoPage : {false, true})
        for (int32_t First : {0, 1, 2}) {
            TBook B;
            Pages(B, 9);
            Geometry(B, TwoPage, First);
            for (int32_t From = 0; From < 9; ++From) {
                B.PageIndex = From;
                B.NextPage();
                const int32_t After = B.PageAfter(From);
                EXPECT_EQ(B.PageIndex, After <= 8 ? After : From) << TwoPage << First << From;
                B.PageIndex = From;
                B.PrevPage();
                EXPECT_EQ(B.PageIndex, std::max(B.PageBefore(From), 0)) << TwoPage << First << From;
            }
        }
}

TEST(Bookclass, ReadPageGivesACopyAndLeavesTheBooksPages) {
    bookfix::TSample S = bookfix::SampleBook(4);
    std::vector<uint8_t> Bytes = S.Writer.Build();
    TBook B;
    LoadBook(B, bookfix::Source(Bytes));
    std::string Error = "old";
    // Read from the source while the book's page has no lines.
    std::unique_ptr<TPage> Two = B.ReadPage(2, Error);
    EXPECT_EQ(Error, "");
    ASSERT_EQ(Two->Lines.size(), 2u);
    EXPECT_EQ(Two->Lines[0]->Items[0].Code, 2);
    EXPECT_FALSE(Two->Unloaded);
    EXPECT_EQ(Two->Offset, B.Pages[2]->Offset);
    EXPECT_TRUE(B.Pages[2]->Unloaded);
    // Copied while it has them, measured widths and all; the copy is the
    // reader's own.
    B.GoToPage(1);
    B.CurrentPage().Lines[0]->Items[1].Width = 77;
    std::unique_ptr<TPage> One = B.ReadPage(1, Error);
    ASSERT_EQ(One->Lines.size(), 2u);
    EXPECT_EQ(One->Lines[0]->Items[1].Width, 77);
    EXPECT_NE(&One->Lines[0]->Items[1], &B.CurrentPage().Lines[0]->Items[1]);
    B.GoToPage(3);
    EXPECT_TRUE(B.Pages[1]->Unloaded);
    EXPECT_EQ(One->Lines[0]->Items[0].Code, 1); // outlives the book's lines
    // A damaged block: no lines, and the loader's word for it.
    const int32_t At = B.Pages[3]->Offset;
    for (int32_t K = At + 9 + 8; K < At + 9 + 24; ++K)
        Bytes[size_t(K)] ^= 0x5A;
    TBook Damaged;
    LoadBook(Damaged, bookfix::Source(Bytes));
    std::unique_ptr<TPage> Three = Damaged.ReadPage(3, Error);
    EXPECT_TRUE(Three->Lines.empty());
    EXPECT_FALSE(Three->Unloaded);
    EXPECT_NE(Error.find("page block at offset " + std::to_string(At)), std::string::npos) << Error;
    EXPECT_EQ(Damaged.PageError, Error);
    std::unique_ptr<TPage> Fine = Damaged.ReadPage(2, Error);
    EXPECT_EQ(Error, "");
    EXPECT_EQ(Fine->Lines.size(), 2u);
}
