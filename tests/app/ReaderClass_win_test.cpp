// The reader window under wine with books made by our book writer: start-up,
// page turning and spreads, keys, the end box, the turned orientations and
// shutdown.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/handles_win.h"
#include "reader/app/areamap.h"
#include "reader/app/regstuff.h"
#include "reader/book/loading.h"
#include "reader/imaging/class2d.h"
#include "readertest_win.h"

using namespace pagorix;
using namespace readertest;

namespace {

class ReaderWindow : public ::testing::Test {
  protected:
    void SetUp() override { CleanSettings(); }
    void TearDown() override { CleanSettings(); }
    static TWinPtr<TPagorix> Open(const TBookSpec& Spec) {
        return NewWin<TPagorix>(LoadTestBook(Spec));
    }
};

} // namespace

TEST_F(ReaderWindow, SetupSizesCentresAndCaptionsTheWindow) {
    auto R = Open({});
    EXPECT_EQ(R->ViewWidth, 300);
    EXPECT_EQ(R->WindowWidth(), 300);
    EXPECT_EQ(R->WindowHeight(), 400);
    {
        TWindowDC Screen(nullptr);
        EXPECT_EQ(R->WindowLeft(), GetDeviceCaps(Screen.Get(), HORZRES) / 2 - 150);
        EXPECT_EQ(R->WindowTop(), GetDeviceCaps(Screen.Get(), VERTRES) / 2 - 200);
    }
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(R->Handle, GWL_STYLE)) &
                  ~(WS_CLIPSIBLINGS | WS_VISIBLE),
              static_cast<DWORD>(WS_SYSMENU));
    char C[64] = {};
    GetWindowTextA(R->Handle, C, sizeof C);
    EXPECT_STREQ(C, "Test Book - pagorix");
    EXPECT_EQ(R->FadeTick, 0xFFFF);
    EXPECT_EQ(R->HoldTicks, 1000);
    EXPECT_EQ(PageSurface, R->Surface.get());
    EXPECT_EQ(R->BookInfoText(), "A. Writer, Test Book\r\nPublisher: Test House\r\nEdition: First");
    EXPECT_EQ(R->BookKey(), "Books\\Test Book\\First");
    // The page: black outline, white paper, some dark text near the top left.
    EXPECT_EQ(R->Surface->CellAt(0, 0), 0u);
    EXPECT_EQ(R->Surface->CellAt(299, 399), 0u);
    EXPECT_EQ(R->Surface->CellAt(150, 300), 0x00FFFFFFu);
    int Ink = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 120; ++x)
            Ink += R->Surface->CellAt(x, y) != 0x00FFFFFFu;
    EXPECT_GT(Ink, 20);
    R->Terminate();
}

TEST_F(ReaderWindow, KeysTurnPagesAndTheEndKeepsThePage) {
    auto R = Open({.Pages = 3});
    struct Step {
        int Key;
        int Page;
    };
    const Step Steps[] = {{VK_UP, 0},    {VK_RETURN, 1}, {VK_DOWN, 2}, {VK_UP, 1},  {VK_LEFT, 1},
                          {VK_RIGHT, 1}, {VK_NEXT, 1},   {VK_HOME, 1}, {VK_DOWN, 2}};
    for (const Step& S : Steps) {
        Key(*R, S.Key);
        EXPECT_EQ(R->Book->PageIndex, S.Page) << S.Key;
    }
    TSeenBox Seen;
    CloseNextBox(Seen);
    Key(*R, VK_RETURN); // past the last page
    EXPECT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Text, "THE END");
    EXPECT_EQ(Seen.Caption, "THE END");
    EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(R->Book->PageIndex, 2);
    R->Terminate();
}

TEST_F(ReaderWindow, SpaceTurnsOnceInTenSeconds) {
    auto R = Open({});
    Key(*R, VK_SPACE);
    Key(*R, VK_SPACE);
    EXPECT_EQ(R->Book->PageIndex, 1);
    R->LastSpaceTurn = GetTickCount() - 10000;
    Key(*R, VK_SPACE);
    EXPECT_EQ(R->Book->PageIndex, 2);
    R->Terminate();
}

TEST_F(ReaderWindow, SpreadWidensAndNarrowsTheWindow) {
    auto R = Open({.Pages = 6, .TwoPage = true, .FirstSpread = 1});
    const int Left = R->WindowLeft();
    EXPECT_EQ(R->ViewWidth, 300);
    EXPECT_EQ(R->WindowWidth(), 300);
    Key(*R, VK_RETURN);
    EXPECT_EQ(R->Book->PageIndex, 1);
    EXPECT_EQ(R->ViewWidth, 600);
    EXPECT_EQ(R->WindowWidth(), 600);
    EXPECT_EQ(R->WindowLeft(), Left); // grows on its right side
    EXPECT_EQ(R->Surface->Width, 600u);
    EXPECT_EQ(AreaMap->Width, 600u);
    // The spine: two grey columns in the middle.
    EXPECT_EQ(R->Surface->CellAt(299, 200), 0x00808080u);
    EXPECT_EQ(R->Surface->CellAt(300, 200), 0x00808080u);
    // The spine is drawn in the book's own cell value, fourth byte and all.
    R->Book->SpineColour = int32_t(0x7F102030);
    R->ComposePage();
    EXPECT_EQ(R->Surface->CellAt(300, 10), 0x7F102030u);
    EXPECT_EQ(R->Surface->CellAt(301, 10), 0x00FFFFFFu);
    Key(*R, VK_RETURN);
    EXPECT_EQ(R->Book->PageIndex, 3);
    Key(*R, VK_UP);
    Key(*R, VK_UP);
    EXPECT_EQ(R->Book->PageIndex, 0);
    EXPECT_EQ(R->WindowWidth(), 300);
    EXPECT_EQ(R->ViewWidth, 300);
    R->Terminate();
}

TEST_F(ReaderWindow, PageNumbersFromIndexTwo) {
    auto R = Open({.Pages = 12});
    // The digit pictures are 6 x 8 of colour (d + 1) << 20 | 0x30, drawn
    // centred in the band below the text.
    auto DigitsIn = [&](int Y0, int Y1) {
        std::vector<TCell> Seen;
        for (int x = 0; x < 300; ++x)
            for (int y = Y0; y < Y1; ++y) {
                TCell C = R->Surface->CellAt(x, y);
                if ((C & 0xFFFF) == 0x30 && (Seen.empty() || Seen.back() != C)) Seen.push_back(C);
            }
        return Seen;
    };
    EXPECT_TRUE(DigitsIn(340, 400).empty()); // page 0
    R->Book->GoToPage(1);
    EXPECT_TRUE(DigitsIn(340, 400).empty());
    R->Book->GoToPage(2);
    EXPECT_EQ(DigitsIn(340, 400), (std::vector<TCell>{0x00300030u}));
    R->Book->GoToPage(10);
    EXPECT_EQ(DigitsIn(340, 400), (std::vector<TCell>{0x00200030u, 0x00100030u}));
    // Where the digits go: the line's top is 400 - 40 div 2 = 380, and a
    // line made for the number has no ascent, so the digits (baseline 8)
    // stand on row 380 and fill rows 372..379, centred in the 300 columns.
    struct Case {
        int Page, Left, Right; // first and last column of the number
    };
    const Case Cases[] = {{2, 147, 152}, {10, 144, 155}};
    for (const Case& C : Cases) {
        R->Book->GoToPage(C.Page);
        int Top = 400, Bottom = -1, Left = 300, Right = -1;
        for (int y = 300; y < 400; ++y)
            for (int x = 0; x < 300; ++x)
                if ((R->Surface->CellAt(x, y) & 0xFFFF) == 0x30) {
                    Top = std::min(Top, y), Bottom = std::max(Bottom, y);
                    Left = std::min(Left, x), Right = std::max(Right, x);
                }
        EXPECT_EQ(Top, 372) << C.Page;
        EXPECT_EQ(Bottom, 379) << C.Page;
        EXPECT_EQ(Left, C.Left) << C.Page;
        EXPECT_EQ(Right, C.Right) << C.Page;
    }
    R->Terminate();
}

TEST_F(ReaderWindow, MapPointByOrientation) {
    auto R = Open({});
    struct Case {
        uint8_t O;
        int X, Y, PX, PY;
    };
    // Upright 300 x 400; turned a quarter the window is 400 x 300.
    const Case Cases[] = {
        {0, 10, 20, 10, 20},  {1, 10, 20, 290, 380}, {1, 0, 0, 0, 0}, // W - 0 = 300 is off the page
        {2, 10, 20, 280, 10}, {3, 10, 20, 20, 390},  {2, 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        R->Orientation = C.O;
        R->PlaceWindow();
        int X = C.X, Y = C.Y;
        R->MapPoint(X, Y);
        EXPECT_EQ(X, C.PX) << int(C.O);
        EXPECT_EQ(Y, C.PY) << int(C.O);
    }
    R->Orientation = 0;
    R->PlaceWindow();
    R->Terminate();
}

TEST_F(ReaderWindow, RotateCyclesAndPaintsTheTurnedPage) {
    auto R = Open({});
    R->Show();
    const uint8_t Order[] = {3, 1, 2, 0};
    for (uint8_t O : Order) {
        R->Rotate();
        EXPECT_EQ(R->Orientation, O);
        const bool Quarter = O >= 2;
        EXPECT_EQ(R->WindowWidth(), Quarter ? 400 : 300);
        EXPECT_EQ(R->WindowHeight(), Quarter ? 300 : 400);
        EXPECT_EQ(R->WindowLeft(),
                  GetDeviceCaps(TWindowDC(nullptr).Get(), HORZRES) / 2 - R->WindowWidth() / 2);
        // Every window pixel shows the Composite cell that MapPoint names.
        TWindowDC D(R->Handle);
        const int Probe[][2] = {{5, 7}, {100, 50}, {250, 290}, {30, 200}};
        for (auto& P : Probe) {
            int X = P[0], Y = P[1];
            R->MapPoint(X, Y);
            COLORREF Px = GetPixel(D.Get(), P[0], P[1]);
            TCell C = R->Composite->CellAt(X, Y);
            EXPECT_EQ(Px, RGB((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF))
                << int(O) << " " << P[0] << "," << P[1];
        }
    }
    R->Terminate();
}

TEST_F(ReaderWindow, CloseCommandsTerminate) {
    {
        auto R = Open({});
        Key(*R, VK_F4);
        EXPECT_TRUE(R->Terminated);
    }
    {
        auto R = Open({});
        SendMessageA(R->Handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_FALSE(R->Terminated);
        SendMessageA(R->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(R->Terminated);
        EXPECT_TRUE(IsWindow(R->Handle)); // the window stays until the object is freed
    }
}

TEST_F(ReaderWindow, FreeingStoresThePageUnderTheBookKey) {
    {
        auto R = Open({.Title = "Book: Part 1", .Edition = "2nd, rev."});
        R->Book->GoToPage(3);
        R->Terminate();
    }
    EXPECT_EQ(ReadSetting("Books\\Book Part 1\\2nd rev.", "LastViewedPage"), "3");
    EXPECT_EQ(PageSurface, nullptr);
}

TEST_F(ReaderWindow, BuildDateBoxOnV) {
    auto R = Open({});
    TSeenBox Seen;
    CloseNextBox(Seen);
    Key(*R, 'V');
    EXPECT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Caption, "Build date");
    EXPECT_EQ(Seen.Text, "Build date:\r\n  08/10/2001, 11:53:46 AM");
    EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Okay"}));
    R->Terminate();
}

TEST_F(ReaderWindow, SystemDestroyedWindowEndsTheLoopCleanly) {
    auto R = Open({});
    R->Book->GoToPage(2);
    // WM_CLOSE reaches the default processing, which destroys the window
    // while the loop runs: the loop ends and the object is freed as usual.
    PostMessageA(R->Handle, WM_CLOSE, 0, 0);
    R->Run();
    EXPECT_TRUE(R->Terminated);
    EXPECT_EQ(R->Handle, nullptr);
    R.reset();
    EXPECT_EQ(ReadSetting("Books\\Test Book\\First", "LastViewedPage"), "2");
    MSG M;
    PeekMessageA(&M, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(ReaderWindow, PrintDialogSettings) {
    auto R = Open({.Pages = 9});
    R->Book->GoToPage(4);
    PRINTDLGA D;
    R->PrintSettings(D);
    EXPECT_EQ(D.lStructSize, 66u);
    EXPECT_EQ(D.hwndOwner, R->Handle);
    EXPECT_EQ(D.Flags, 0x0104u);
    EXPECT_EQ(D.nFromPage, 4);
    EXPECT_EQ(D.nToPage, 4);
    EXPECT_EQ(D.nMinPage, 0);
    EXPECT_EQ(D.nMaxPage, 8);
    EXPECT_EQ(D.nCopies, 1);
    EXPECT_EQ(D.hDevMode, nullptr);
    EXPECT_EQ(D.hDevNames, nullptr);
    EXPECT_EQ(D.hDC, nullptr);
    R->Terminate();
}

TEST_F(ReaderWindow, SpreadNumbersInBothHalves) {
    auto R = Open({.Pages = 9, .TwoPage = true, .FirstSpread = 1});
    R->Book->GoToPage(5);
    ASSERT_EQ(R->ViewWidth, 600);
    // Digit d is drawn in colour (d + 2) << 20 | 0x30 (picture 0 is the dummy).
    auto DigitIn = [&](int X0, int X1) {
        TCell Found = 0;
        for (int x = X0; x < X1; ++x)
            for (int y = 340; y < 400; ++y) {
                TCell C = R->Surface->CellAt(x, y);
                if ((C & 0xFFFF) == 0x30) Found = C;
            }
        return Found;
    };
    EXPECT_EQ(DigitIn(0, 300), 0x00600030u);   // 5 on the left page
    EXPECT_EQ(DigitIn(300, 600), 0x00700030u); // 6 on the right page
    R->Terminate();
}

TEST_F(ReaderWindow, TinyPagesDoNotBreakTheWindowAndEmptyOnesAreRefused) {
    // The loader refuses a page of no pixels; one of very few pixels must
    // still come up, take input and go.
    const int Empty[][2] = {{0, 0}, {0, 100}, {100, 0}};
    for (auto& S : Empty)
        EXPECT_THROW(LoadTestBook({.Pages = 3, .Width = S[0], .Height = S[1]}), EBookError)
            << S[0] << " x " << S[1];
    const int Sizes[][2] = {{1, 1}, {2, 600}, {600, 2}, {30, 30}, {160, 60}};
    for (auto& S : Sizes) {
        auto R = Open({.Pages = 3, .Width = S[0], .Height = S[1]});
        EXPECT_EQ(R->ViewWidth, S[0]);
        for (int X : {0, S[0] / 2, S[0] - 1}) {
            Move(*R, X, S[1] / 2);
            R->Timer(1);
            Press(*R, X, S[1] - 1);
            Release(*R, X, S[1] - 1);
        }
        Key(*R, VK_DOWN);
        R->Rotate();
        R->Paint();
        R->Terminate();
    }
}

TEST_F(ReaderWindow, PageTooLargeForMemoryFailsStartUpCleanly) {
    // The largest page a book may have: its six images of 1 GiB each cannot
    // all be had by a 32-bit program.
    try {
        Open({.Pages = 2, .Width = 16384, .Height = 16384});
        ADD_FAILURE() << "started";
    } catch (const EReaderStart& E) {
        EXPECT_STREQ(E.what(), NoMemoryToOpenText);
        EXPECT_EQ(E.ExitCode, 2);
    }
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "WCPagorix", nullptr), nullptr);
    EXPECT_EQ(PageSurface, nullptr);
}

namespace {

// Every link in the surface's map is an item of a page whose lines are in
// memory now: the pages the window keeps for its picture, which are the
// current and the facing one.
bool LinksPointIntoShownPages(TPagorix& R) {
    std::vector<const TViewItem*> Items;
    const auto& Shown = R.ShownPages.Pages;
    for (size_t I = 0; I < Shown.size(); ++I) {
        const size_t P = size_t(R.Book->PageIndex) + I;
        if (I > 1 || P >= R.Book->Pages.size() || Shown[I]->Offset != R.Book->Pages[P]->Offset)
            return false;
        for (auto& Line : Shown[I]->Lines)
            for (TViewItem& Item : Line->Items)
                Items.push_back(&Item);
    }
    const T2D& M = *R.Surface->LinkMap;
    for (TViewItem* Cell : M.Cells)
        if (Cell != nullptr && std::find(Items.begin(), Items.end(), Cell) == Items.end())
            return false;
    return true;
}

// The text of the next box, closed at once; the armed failure is disarmed
// before anything else runs in the box's loop.
void SayNextBox(std::string& Said) {
    OnNextBox([&Said] {
        StopFailing();
        if (THelpWin* B = OpenMessageBox()) {
            Said = B->Message;
            SendMessageA(B->Handle, WM_KEYDOWN, VK_RETURN, 0);
        }
    });
}

} // namespace

TEST_F(ReaderWindow, MemoryThatRunsOutTurningAPageIsSaidAndTheReaderGoesOn) {
    // From the cover to the first spread every image is made again at twice
    // the width and two pages are read and drawn. Each allocation of that
    // turn fails in turn: the reader says so and shows the cover as it was,
    // with working links, or the spread when it got that far, and the next
    // turn works.
    const TBookSpec Spec{
        .Pages = 7, .TwoPage = true, .FirstSpread = 1, .Links = true, .AnchorPage = 2};
    std::vector<TCell> Cover, Spread;
    {
        auto Clean = Open(Spec);
        Cover = Cells(*Clean->Surface);
        Clean->Book->GoToPage(1);
        Spread = Cells(*Clean->Surface);
        Clean->Terminate();
    }
    auto R = Open(Spec);
    int Failures = 0;
    for (long K = 0;; ++K) {
        ASSERT_EQ(R->Book->PageIndex, 0);
        std::string Said;
        SayNextBox(Said);
        FailAllocation(K);
        Key(*R, VK_DOWN);
        StopFailing();
        OnNextBox(nullptr);
        if (!AllocationFailed()) {
            EXPECT_EQ(Said, "");
            EXPECT_EQ(R->Book->PageIndex, 1);
            EXPECT_EQ(Cells(*R->Surface), Spread);
            break;
        }
        ++Failures;
        EXPECT_EQ(Said, NoMemoryForPageText) << K;
        const bool OnCover = R->Book->PageIndex == 0;
        EXPECT_EQ(R->ViewWidth, OnCover ? 300 : 600) << K;
        EXPECT_EQ(R->WindowWidth(), R->ViewWidth) << K;
        EXPECT_EQ(R->Composite->Width, uint32_t(R->ViewWidth)) << K;
        EXPECT_EQ(AreaMap->Width, uint32_t(R->ViewWidth)) << K;
        EXPECT_EQ(R->Surface->LinkMap->Width, R->ViewWidth) << K;
        EXPECT_EQ(PageSurface, R->Surface.get()) << K;
        EXPECT_TRUE(Cells(*R->Surface) == (OnCover ? Cover : Spread)) << K;
        EXPECT_TRUE(LinksPointIntoShownPages(*R)) << K;
        EXPECT_FALSE(R->ButtonDown) << K;
        if (OnCover) {
            // The cover's link still goes to its anchor, and Back returns.
            int X = 0, Y = 0;
            bool Found = false;
            for (Y = 40; Y < 60 && !Found; ++Y)
                for (X = 0; X < R->Surface->LinkMap->Width && !Found; ++X)
                    Found = R->Surface->LinkMap->ItemAt(X, Y) != nullptr;
            ASSERT_TRUE(Found) << K;
            Release(*R, X - 1, Y - 1);
            EXPECT_EQ(R->Book->PageIndex, 1) << K; // anchor page 2 is in the spread at 1
            Key(*R, VK_BACK);
        } else {
            Key(*R, VK_UP);
        }
        ASSERT_EQ(R->Book->PageIndex, 0) << K;
        EXPECT_TRUE(Cells(*R->Surface) == Cover) << K;
    }
    EXPECT_GT(Failures, 20);
    R->Terminate();
}

TEST_F(ReaderWindow, MemoryThatRunsOutTurningThePictureLeavesItUpright) {
    auto R = Open({});
    int Failures = 0;
    for (long K = 0;; ++K) {
        std::string Said;
        SayNextBox(Said);
        FailAllocation(K);
        R->Rotate();
        StopFailing();
        OnNextBox(nullptr);
        if (!AllocationFailed()) {
            EXPECT_EQ(R->Orientation, 3);
            EXPECT_EQ(R->WindowWidth(), 400);
            EXPECT_EQ(Said, "");
            break;
        }
        ++Failures;
        EXPECT_EQ(Said, NoMemoryToTurnText) << K;
        EXPECT_EQ(R->Orientation, 0) << K;
        EXPECT_EQ(R->WindowWidth(), 300) << K;
        EXPECT_EQ(R->WindowHeight(), 400) << K;
    }
    EXPECT_GE(Failures, 1);
    R->Terminate();
}
