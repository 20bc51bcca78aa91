// The reader window's pictures under wine: turns that show spreads composed
// ahead, each as a fresh composition shows it, with its links and the
// highlight; the loop composing while it waits; damaged pages; and the
// turned window, pixel for pixel where clicks go.
#include <gtest/gtest.h>

#include <algorithm>

#include "reader/app/areamap.h"
#include "reader/imaging/class2d.h"
#include "readertest_win.h"

using namespace pagorix;
using namespace readertest;

namespace {

class ReaderPictures : public ::testing::Test {
  protected:
    void SetUp() override { CleanSettings(); }
    void TearDown() override { CleanSettings(); }
    static TWinPtr<TPagorix> Open(const TBookSpec& Spec) {
        return NewWin<TPagorix>(LoadTestBook(Spec));
    }
};

// What the window composes ahead while it waits.
void Wait(TPagorix& R) {
    while (R.Idle()) {
    }
}

// The link map as the code and style of each cell's item (-1 none).
std::vector<int> LinkCells(TPagorix& R) {
    std::vector<int> C;
    for (const TViewItem* I : R.Surface->LinkMap->Cells)
        C.push_back(I ? I->Code << 16 | I->Style : -1);
    return C;
}

// Ends the loop of Running from a timer.
TPagorix* Running = nullptr;
void CALLBACK StopRunning(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    Running->Terminate();
}

std::vector<int32_t> KeptPages(TPagorix& R) {
    std::vector<int32_t> P;
    for (const auto& K : R.Ahead.Kept())
        P.push_back(K->Page);
    std::sort(P.begin(), P.end());
    return P;
}

} // namespace

TEST_F(ReaderPictures, EveryTurnThroughTheBookShowsWhatAFreshCompositionShows) {
    // Forward through the whole book and back again, each turn after the
    // window had time to compose ahead. The window, its picture and its
    // links must equal the page composed afresh (as a jump composes it).
    auto R = Open({.Pages = 14, .TwoPage = true, .FirstSpread = 1, .Links = true, .Lines = 7});
    R->Show();
    int Turns = 0, Exchanged = 0;
    auto Turn = [&](int Key) {
        Wait(*R);
        const int32_t From = R->Book->PageIndex;
        const int32_t To =
            Key == VK_DOWN ? R->Book->PageAfter(From) : std::max(R->Book->PageBefore(From), 0);
        const TSurface* Ready = nullptr;
        for (const auto& K : R->Ahead.Kept())
            if (K->Page == To) Ready = K->Surface.get();
        readertest::Key(*R, Key);
        ASSERT_EQ(R->Book->PageIndex, To);
        ++Turns;
        // Only a turn that changes the window's width composes at the turn.
        const bool SameWidth = ShownWidth(*R->Book, From) == R->ViewWidth;
        EXPECT_EQ(Ready != nullptr, SameWidth) << From << " to " << To;
        if (Ready) {
            EXPECT_EQ(R->Surface.get(), Ready);
            ++Exchanged;
        }
        const std::vector<TCell> Window = WindowCells(*R);
        const std::vector<TCell> Picture = Cells(*R->Composite);
        const std::vector<int> Links = LinkCells(*R);
        std::vector<TCell> Screen = Picture;
        for (TCell& C : Screen)
            C &= 0x00FFFFFF;
        EXPECT_TRUE(Window == Screen) << "window at page " << R->Book->PageIndex;
        R->ComposePage();
        R->RestoreComposite();
        EXPECT_TRUE(Picture == Cells(*R->Composite)) << "picture at page " << R->Book->PageIndex;
        EXPECT_TRUE(Links == LinkCells(*R)) << "links at page " << R->Book->PageIndex;
    };
    while (R->Book->PageAfter(R->Book->PageIndex) < R->Book->PageCount())
        Turn(VK_DOWN);
    EXPECT_EQ(R->Book->PageIndex, 13);
    while (R->Book->PageIndex > 0)
        Turn(VK_UP);
    EXPECT_EQ(Turns, 14);
    EXPECT_EQ(Exchanged, 12); // all but the cover's two
    R->Terminate();
}

TEST_F(ReaderPictures, TheLoopComposesTheNeighboursWhileItWaitsAHeldCornerFirst) {
    auto R = Open({.Pages = 12, .TwoPage = true, .FirstSpread = 1, .Lines = 3});
    R->Show();
    R->Book->GoToPage(5);
    EXPECT_TRUE(R->Ahead.Kept().empty()); // nothing while messages are handled
    Running = R.get();
    SetTimer(nullptr, 0, 300, StopRunning);
    R->Run();
    EXPECT_EQ(R->Book->PageIndex, 5);
    EXPECT_EQ(KeptPages(*R), (std::vector<int32_t>{3, 7}));
    // A held corner puts the spread it reaches first, whichever way the
    // last turn went.
    struct THeld {
        uint16_t Area;
        int32_t Heading, First;
    } Held[] = {{3, 1, 3}, {2, -1, 7}};
    for (const THeld& H : Held) {
        R->Ahead.Reset();
        R->Heading = H.Heading;
        R->HotArea = H.Area;
        R->ButtonDown = true;
        ASSERT_TRUE(R->Idle());
        EXPECT_EQ(R->Ahead.Kept()[0]->Page, H.First) << H.Area;
    }
    R->ButtonDown = false;
    R->HotArea = 0;
    R->Terminate();
}

TEST_F(ReaderPictures, TheHighlightFadesOverASpreadComposedAhead) {
    auto R = Open({.Pages = 10, .TwoPage = true, .FirstSpread = 1, .Lines = 5});
    R->Show();
    R->Book->GoToPage(3);
    SetCursorPos(R->WindowLeft() + 300, R->WindowTop() + 200);
    Move(*R, 595, 395); // the next-page corner
    ASSERT_EQ(R->HotArea, 2);
    for (int i = 0; i < 12; ++i)
        R->Timer(1);
    Wait(*R);
    const TSurface* Before = R->Surface.get();
    Press(*R, 595, 395); // turns on the press, to a spread composed ahead
    Release(*R, 595, 395);
    ASSERT_EQ(R->Book->PageIndex, 5);
    ASSERT_NE(R->Surface.get(), Before);
    R->Recompose = true;
    R->Paint();
    // Inside the corner's box the overlay is blended over the new page at
    // the weight of the intensity; everywhere else the picture is the page.
    const HotAreaRec* A = FindHotArea(2);
    ASSERT_NE(A, nullptr);
    const uint8_t Weight = HighlightLevel(R->Intensity);
    ASSERT_GT(Weight, 0);
    ASSERT_LT(Weight, 255);
    int Blended = 0;
    for (int32_t y = 0; y < int32_t(R->Surface->Height); ++y)
        for (int32_t x = 0; x < int32_t(R->Surface->Width); ++x) {
            const TCell P = R->Surface->CellAt(x, y), O = Overlay->CellAt(x, y);
            TCell Want = P;
            const bool In =
                x >= A->AreaLeft && x < A->AreaRight && y >= A->AreaTop && y <= A->AreaBottom;
            if (In && O != 0) {
                Want = P & 0xFF000000u;
                for (int Shift = 0; Shift < 24; Shift += 8) {
                    const TCell Pc = (P >> Shift) & 0xFF, Oc = (O >> Shift) & 0xFF;
                    Want |= ((Pc * Weight >> 8) + (Oc * (256 - Weight) >> 8)) << Shift;
                }
                ++Blended;
            }
            ASSERT_EQ(R->Composite->CellAt(x, y), Want) << x << "," << y;
        }
    EXPECT_GT(Blended, 500);
    std::vector<TCell> Screen = Cells(*R->Composite);
    for (TCell& C : Screen)
        C &= 0x00FFFFFF;
    EXPECT_TRUE(WindowCells(*R) == Screen);
    // Leaving the corner restores the page everywhere.
    Move(*R, 300, 200);
    R->Recompose = true;
    R->Paint();
    EXPECT_TRUE(Cells(*R->Composite) == Cells(*R->Surface));
    R->Terminate();
}

TEST_F(ReaderPictures, ADamagedPageIsSaidOnceAndShowsEmptyAndTheReaderGoesOn) {
    auto R = Open({.Pages = 8, .TwoPage = true, .FirstSpread = 1, .Lines = 4, .Damaged = {4}});
    R->Show();
    Key(*R, VK_DOWN); // 1
    Wait(*R);         // composes 3-4 ahead: nothing is said yet
    TSeenBox Seen;
    CloseNextBox(Seen);
    Key(*R, VK_DOWN); // 3
    OnNextBox(nullptr);
    ASSERT_EQ(R->Book->PageIndex, 3);
    ASSERT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Caption, "Pagorix");
    EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(
        Seen.Text.rfind("Page 4 of this book is damaged and cannot be shown:\r\npage block at "
                        "offset ",
                        0),
        0u)
        << Seen.Text;
    EXPECT_EQ(R->ShownPages.DamagedPage, 4);
    // The right page is bare paper inside its frame; the left one has text.
    auto Ink = [&](int32_t X0, int32_t X1) {
        int N = 0;
        for (int32_t y = 2; y < 330; ++y)
            for (int32_t x = X0; x < X1; ++x)
                N += R->Surface->CellAt(x, y) != 0x00FFFFFFu;
        return N;
    };
    EXPECT_GT(Ink(20, 280), 100);
    EXPECT_EQ(Ink(302, 598), 0);
    // Away and back, by key and by jump: no second box, and the reader turns.
    TSeenBox Again;
    CloseNextBox(Again);
    Key(*R, VK_DOWN);
    Key(*R, VK_UP);
    R->Book->GoToPage(7);
    R->Book->GoToPage(3);
    OnNextBox(nullptr);
    EXPECT_FALSE(Again.Seen);
    EXPECT_EQ(R->Book->PageIndex, 3);
    Key(*R, VK_DOWN);
    EXPECT_EQ(R->Book->PageIndex, 5);
    R->Terminate();
}

TEST_F(ReaderPictures, TheTurnedWindowShowsOnEveryPixelTheCellAClickThereReaches) {
    auto R = Open({});
    R->Show();
    const uint8_t Order[] = {3, 1, 2, 0};
    for (uint8_t O : Order) {
        R->Rotate();
        ASSERT_EQ(R->Orientation, O);
        // A cell value of its own on every cell of the page.
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 300; ++x)
                R->Surface->SetCell(x, y, TCell(y << 12 | x));
        R->RestoreComposite();
        R->Recompose = true;
        R->Paint();
        const int32_t W = R->WindowWidth(), H = R->WindowHeight();
        const std::vector<TCell> Window = WindowCells(*R);
        int Wrong = 0, EdgeWrong = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int32_t PX = x, PY = y;
                R->MapPoint(PX, PY);
                const bool Ok = Window[size_t(y * W + x)] == R->Composite->CellAt(PX, PY);
                Wrong += !Ok;
                if (!Ok && (x == 0 || y == 0 || x == W - 1 || y == H - 1)) ++EdgeWrong;
            }
        EXPECT_EQ(EdgeWrong, 0) << int(O);
        EXPECT_EQ(Wrong, 0) << int(O);
    }
    R->Terminate();
}
