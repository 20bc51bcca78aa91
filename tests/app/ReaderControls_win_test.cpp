// The hidden controls under wine: the area map, the fade on the timer and
// its pixels, corners with hold-to-repeat, the slider, links and Back, the
// window drag and the close button.
#include <gtest/gtest.h>

#include <cmath>

#include "reader/app/areamap.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/embed.h"
#include "readertest_win.h"
#include "tests/support/message_pump_win.h"

using namespace pagorix;
using namespace readertest;

namespace {

class ReaderControls : public ::testing::Test {
  protected:
    void SetUp() override { CleanSettings(); }
    void TearDown() override { CleanSettings(); }
    static TWinPtr<TPagorix> Open(const TBookSpec& Spec) {
        return NewWin<TPagorix>(LoadTestBook(Spec));
    }
};

// A cell of the surface's link map that holds a link, found by scanning.
bool FindLink(TPagorix& R, int Y0, int Y1, int& X, int& Y) {
    T2D& M = *R.Surface->LinkMap;
    for (Y = Y0; Y < Y1; ++Y)
        for (X = 0; X < M.Width; ++X)
            if (M.ItemAt(X, Y) != nullptr) return true;
    return false;
}

} // namespace

TEST_F(ReaderControls, AreaMapLayout) {
    auto R = Open({});
    const int W = 300, H = 400;
    struct Case {
        int X, Y, Area, Button;
    };
    const Case Cases[] = {
        {1, 1, 1, 1},           {104, 53, 1, 1},
        {105, 10, 0, 0},        {1, 54, 1, 2},
        {23, 76, 1, 2},         {1, 77, 1, 3},
        {1, 100, 1, 4},         {23, 122, 1, 4},
        {1, 123, 0, 0},         {0, 0, 0, 0},
        {W - 1, 0, 4, 1},       {W - 54, 53, 4, 1},
        {W - 54, 54, 0, 0},     {W - 55, 0, 0, 0}, // the gap
        {W - 56, 0, 4, 2},      {W - 110, 10, 4, 2},
        {W - 111, 10, 0, 0},    {W - 1, 55, 5, 1},
        {W - 20, 200, 5, 1},    {W - 21, 200, 0, 0},
        {W - 1, H - 61, 5, 1},  {W - 2, H - 60, 2, 1},
        {W - 1, H - 60, 0, 0}, // each row of the corner ends before its right edge
        {W - 2, H - 2, 2, 1},   {W - 148, H - 2, 2, 1},
        {W - 150, H - 2, 0, 0}, {2, H - 2, 3, 1},
        {148, H - 2, 3, 1},     {149, H - 2, 0, 0},
        {2, H - 148, 3, 1},     {1, H - 150, 0, 0}, // the apex row is empty
        {75, H - 75, 3, 1},     {80, H - 75, 0, 0}, // beyond the diagonal
        {150, 200, 0, 0},       {-1, 5, 0, 0},
        {5, H, 0, 0}, // outside the map: none
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(HotAreaAt(C.X, C.Y), C.Area) << C.X << "," << C.Y;
        EXPECT_EQ(HotButtonAt(C.X, C.Y), C.Button) << C.X << "," << C.Y;
    }
    // The next-page corner's box starts below the slider.
    ASSERT_NE(FindHotArea(2), nullptr);
    EXPECT_EQ(FindHotArea(2)->AreaTop, R->SliderBottom + 1);
    EXPECT_EQ(R->SliderBottom, 400 - 40 - 20);
    EXPECT_EQ(R->SliderTop, 55);
    // The overlay holds the pictures where the controls are.
    EXPECT_EQ(Overlay->CellAt(W - 54, 0), CloseImage->CellAt(0, 0));
    EXPECT_EQ(Overlay->CellAt(W - 110, 5), MinimiseImage->CellAt(0, 5));
    EXPECT_EQ(Overlay->CellAt(1, 54), PrintImage->CellAt(0, 0));
    EXPECT_EQ(Overlay->CellAt(150, 200), 0u);
    R->Terminate();
}

TEST_F(ReaderControls, FadeStepsIntensitiesAndPixels) {
    auto R = Open({});
    SetCursorPos(R->WindowLeft() + 150, R->WindowTop() + 200); // inside: no early fade-out
    Move(*R, 290, 10);                                         // the close button
    EXPECT_EQ(R->HotArea, 4);
    EXPECT_EQ(R->FadeTick, -10);
    const double Expected[] = {8, 16, 24, 32, 40, 48, 56, 64, 72, 72, 80}; // tick 0 keeps the value
    for (double E : Expected) {
        R->Timer(1);
        EXPECT_DOUBLE_EQ(R->Intensity, E) << R->FadeTick;
    }
    EXPECT_EQ(R->FadeTick, 1);
    // Held at 80: the overlay is blended at weight 50 over the page.
    R->Recompose = true;
    R->Paint();
    const TCell Page = R->Surface->CellAt(290, 10), Over = Overlay->CellAt(290, 10);
    ASSERT_NE(Over, 0u);
    TCell Want = 0;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const TCell P = (Page >> Shift) & 0xFF, O = (Over >> Shift) & 0xFF;
        Want |= ((P * 50 >> 8) + (O * 206 >> 8)) << Shift;
    }
    EXPECT_EQ(R->Composite->CellAt(290, 10), Want);
    // The minimise button is one area with it, and the menu column is not lit.
    EXPECT_EQ(R->Composite->CellAt(10, 60), R->Surface->CellAt(10, 60));
    EXPECT_NE(R->Composite->CellAt(250, 10), R->Surface->CellAt(250, 10));
    // Hold to tick 80, then fade out over 40 ticks and go idle.
    while (R->FadeTick < 80)
        R->Timer(1);
    EXPECT_DOUBLE_EQ(R->Intensity, 80);
    R->Timer(1);
    EXPECT_DOUBLE_EQ(R->Intensity, 78);
    while (R->FadeTick != 0xFFFF)
        R->Timer(1);
    EXPECT_DOUBLE_EQ(R->Intensity, 0);
    // A move over the control while holding restarts the hold.
    Move(*R, 291, 10);
    EXPECT_EQ(R->FadeTick, -10); // idle: fade in again
    for (int i = 0; i < 15; ++i)
        R->Timer(1);
    Move(*R, 292, 10);
    EXPECT_EQ(R->FadeTick, 0);
    // The menu column lights up as one: all four buttons.
    Move(*R, 5, 5);
    EXPECT_EQ(R->HotArea, 1);
    for (int i = 0; i < 12; ++i)
        R->Timer(1);
    R->Recompose = true;
    R->Paint();
    for (int Y : {5, 60, 85, 110})
        EXPECT_NE(R->Composite->CellAt(5, Y), R->Surface->CellAt(5, Y)) << Y;
    // Corners peak at 50.
    Move(*R, 295, 395);
    EXPECT_EQ(R->HotArea, 2);
    EXPECT_EQ(Peak, 50);
    R->Terminate();
}

TEST_F(ReaderControls, LeavingTheWindowCutsTheHoldShort) {
    auto R = Open({});
    SetCursorPos(R->WindowLeft() + 150, R->WindowTop() + 200);
    Move(*R, 290, 10);
    for (int i = 0; i < 20; ++i)
        R->Timer(1);
    EXPECT_EQ(R->FadeTick, 10);
    SetCursorPos(R->WindowLeft() + 400, R->WindowTop() + 200);
    R->Timer(1);
    EXPECT_EQ(R->FadeTick, 120);
    R->Timer(1);
    EXPECT_EQ(R->FadeTick, 0xFFFF);
    R->Terminate();
}

TEST_F(ReaderControls, CornersTurnOnPressAndRepeatWhenHeld) {
    auto R = Open({.Pages = 40});
    SetCursorPos(R->WindowLeft() + 295, R->WindowTop() + 395);
    Move(*R, 295, 395);
    R->HoldTicks = 0;
    Press(*R, 295, 395);
    EXPECT_EQ(R->Book->PageIndex, 1);
    for (int i = 0; i < 20; ++i)
        R->Timer(1);
    EXPECT_EQ(R->Book->PageIndex, 1); // 20 ticks: not yet
    R->Timer(1);
    EXPECT_EQ(R->Book->PageIndex, 2);
    R->Timer(1);
    EXPECT_EQ(R->Book->PageIndex, 3);
    Release(*R, 295, 395);
    R->Timer(1);
    R->Timer(1);
    EXPECT_EQ(R->Book->PageIndex, 3);
    // The previous-page corner.
    Move(*R, 3, 395);
    Press(*R, 3, 395);
    EXPECT_EQ(R->Book->PageIndex, 2);
    Release(*R, 3, 395);
    R->Terminate();
}

TEST_F(ReaderControls, SliderJumpAndKnob) {
    auto R = Open({.Pages = 10});
    // Slider 280..300 x 55..340: 285 rows, 28.5 per page.
    EXPECT_EQ(R->SliderLeft, 280);
    Press(*R, 290, 55 + 3 * 29); // 87 / 28.5 = 3.05
    EXPECT_EQ(R->Book->PageIndex, 3);
    EXPECT_TRUE(R->DraggingSlider);
    Drag(*R, 290, 55 + 200); // 200 / 28.5 = 7.02
    EXPECT_EQ(R->Book->PageIndex, 7);
    Drag(*R, 290, 40); // above the slider: page 0
    EXPECT_EQ(R->Book->PageIndex, 0);
    TSeenBox Seen;
    CloseNextBox(Seen);
    Drag(*R, 290, 380); // below: past the end
    EXPECT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Text, "THE END");
    EXPECT_EQ(R->Book->PageIndex, 0);
    Release(*R, 290, 100);
    EXPECT_FALSE(R->DraggingSlider);
    // The knob of page 4: A = round(114) = 114, E = round(142.5) = 142 (ties to even).
    R->Book->GoToPage(4);
    EXPECT_EQ(Overlay->CellAt(282, 55 + 114), 1u); // top edge
    EXPECT_EQ(Overlay->CellAt(282, 55 + 142), 1u); // bottom edge
    EXPECT_EQ(Overlay->CellAt(284, 55 + 120), 0x00FFFFFFu);
    EXPECT_EQ(Overlay->CellAt(282, 55 + 143), 0x00DDDDDDu);
    EXPECT_EQ(Overlay->CellAt(282, 55 + 113), 0x00DDDDDDu);
    EXPECT_EQ(Overlay->CellAt(280, 100), 1u); // outline
    R->Terminate();
}

TEST_F(ReaderControls, KnobOfABookWithMorePagesThanRows) {
    auto R = Open({.Pages = 600});
    struct Case {
        int Page, A, E;
    };
    // Step 285 / 600 = 0.475. Page 0: A 0, E 0 -> widened to -2..2 -> moved
    // down to 3..7. Last page: A 285 -> clamped so that E < 284.
    const Case Cases[] = {{0, 3, 7}, {300, 140, 144}, {599, 279, 283}}; // 300: 142.5 rounds to 142
    for (const Case& C : Cases) {
        R->Book->GoToPage(C.Page);
        int First = -1, Last = -1;
        for (int y = 57; y < 340; ++y) // inside the slider's outline
            if (Overlay->CellAt(283, y) == 1u) {
                if (First < 0) First = y;
                Last = y;
            }
        EXPECT_EQ(First - 55, C.A) << C.Page;
        EXPECT_EQ(Last - 55, C.E) << C.Page;
        EXPECT_GE(Last - First + 1, 4);
    }
    R->Terminate();
}

TEST_F(ReaderControls, AMovedKnobLeavesTheSliderAsDrawingItWholeDoes) {
    // A page change draws only the rows of the old knob and the new one.
    auto R = Open({.Pages = 30});
    auto Slider = [&] {
        std::vector<TCell> C;
        for (int32_t y = R->SliderTop; y <= R->SliderBottom; ++y)
            for (int32_t x = R->SliderLeft; x < R->SliderRight; ++x)
                C.push_back(Overlay->CellAt(x, y));
        return C;
    };
    const std::vector<TCell> First = Slider();
    for (int32_t Page : {1, 29, 15, 16, 14, 2, 0, 28}) {
        R->Book->GoToPage(Page);
        const std::vector<TCell> Moved = Slider();
        R->DrawSlider();
        EXPECT_TRUE(Moved == Slider()) << Page;
        EXPECT_EQ(Moved == First, Page == 0) << Page;
    }
    R->Terminate();
}

TEST_F(ReaderControls, LinksJumpToAnchorsAndBackReturns) {
    auto R = Open({.Pages = 6, .Links = true});
    int X, Y;
    ASSERT_TRUE(FindLink(*R, 40, 60, X, Y)); // the second line links to "target" on page 3
    Move(*R, X, Y);
    EXPECT_EQ(GetCursor(), R->HandCursor);
    EXPECT_EQ(Peak, 1);
    Press(*R, X, Y);
    EXPECT_EQ(R->Book->PageIndex, 0); // a press does nothing
    Release(*R, X, Y);
    EXPECT_EQ(R->Book->PageIndex, 3); // a one-column book shows the anchor's own page
    EXPECT_EQ(R->History, (std::vector<int32_t>{0}));
    // Back button (area 1, button 4), then Backspace with nothing left.
    Release(*R, 5, 105);
    EXPECT_EQ(R->Book->PageIndex, 0);
    EXPECT_TRUE(R->History.empty());
    Key(*R, VK_BACK);
    EXPECT_EQ(R->Book->PageIndex, 0);
    // A link to an anchor that does not exist does nothing.
    ASSERT_TRUE(FindLink(*R, 60, 80, X, Y));
    Release(*R, X, Y);
    EXPECT_EQ(R->Book->PageIndex, 0);
    EXPECT_TRUE(R->History.empty());
    R->Terminate();
}

TEST_F(ReaderControls, OnlyWellFormedWebAndMailLinksReachTheShell) {
    struct Case {
        std::string Target;
        bool Opened; // handed to the shell; otherwise refused in words
    };
    const std::string Long(3000, 'a');
    const Case Cases[] = {
        {"http://www.example.com/", true},
        {"HTTPS://example.org:8443/a/b.htm?q=1#top", true},
        {"mailto:author@example.com?subject=Hello", true},
        {"C:\\windows\\system32\\notepad.exe", false},
        {"c:/windows/notepad.exe", false},
        {"notepad.exe", false},
        {"notepad", false},
        {"readme.txt", false},
        {"chapter2.htm", false},
        {"..\\..\\windows\\system32\\calc.exe", false},
        {"file:///C:/windows/system32/notepad.exe", false},
        {"file:C:\\windows\\notepad.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"//server/share/setup.exe", false},
        {"\\\\?\\C:\\windows\\notepad.exe", false},
        {"http:..\\..\\..\\windows\\system32\\notepad.exe", false},
        {"http:notepad.exe", false},
        {"http://example.com\\..\\notepad.exe", false},
        {"javascript:alert(1)", false},
        {"shell:startup", false},
        {"ftp://example.com/x.exe", false},
        {"http://" + Long + ".example/", false},
        {"C:\\" + Long + ".exe", false},
        {"mailto:", false},
    };
    TBookSpec Spec{.Pages = 6, .Links = true};
    for (const Case& C : Cases)
        Spec.LinkTargets.push_back(C.Target);
    std::vector<std::string> Shell;
    struct TShellRecorder {
        explicit TShellRecorder(std::vector<std::string>& Calls) : Saved(ShellOpen) {
            ShellOpen = [&Calls](const std::string& Target) { Calls.push_back(Target); };
        }
        ~TShellRecorder() { ShellOpen = Saved; }
        std::function<void(const std::string&)> Saved;
    } Recorder(Shell);
    auto R = Open(Spec);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const Case& C = Cases[I];
        const int Y = LinkTargetRow(Spec, int(I));
        int X = 0, Row = 0;
        ASSERT_TRUE(FindLink(*R, Y, Y + 1, X, Row)) << I;
        Shell.clear();
        TSeenBox Seen;
        CloseNextBox(Seen);
        Release(*R, X, Y);
        OnNextBox(nullptr); // no box: the script is dropped
        if (C.Opened) {
            EXPECT_EQ(Shell, std::vector<std::string>{C.Target}) << I;
            EXPECT_FALSE(Seen.Seen) << I;
        } else {
            EXPECT_TRUE(Shell.empty()) << I << ": " << C.Target.substr(0, 60);
            EXPECT_TRUE(Seen.Seen) << I;
            EXPECT_EQ(Seen.Text, RefusedLinkText) << I;
        }
        EXPECT_EQ(R->Book->PageIndex, 0) << I;
    }
    // Anchors are not the shell's, and Back still returns from them.
    Shell.clear();
    int X, Y;
    ASSERT_TRUE(FindLink(*R, 40, 60, X, Y));
    Release(*R, X, Y);
    EXPECT_EQ(R->Book->PageIndex, 3);
    Key(*R, VK_BACK);
    EXPECT_EQ(R->Book->PageIndex, 0);
    EXPECT_TRUE(Shell.empty());
    R->Terminate();
}

TEST_F(ReaderControls, LinkToARightHandPageShowsItsSpread) {
    auto R = Open({.Pages = 8, .TwoPage = true, .FirstSpread = 1, .Links = true, .AnchorPage = 4});
    int X, Y;
    ASSERT_TRUE(FindLink(*R, 40, 60, X, Y));
    Release(*R, X, Y);
    // Spreads are 1-2, 3-4, ...: page 4 is the right page of the spread at 3.
    EXPECT_EQ(R->Book->PageIndex, 3);
    EXPECT_EQ(R->ViewWidth, 600);
    R->Terminate();
}

TEST_F(ReaderControls, DragMovesTheWindowAndBlocksTheCloseButton) {
    auto R = Open({});
    const int L = R->WindowLeft(), T = R->WindowTop();
    SetCursorPos(L + 150, T + 200);
    Press(*R, 150, 200);
    EXPECT_TRUE(R->DraggingWindow);
    EXPECT_EQ(GetCapture(), R->Handle);
    SetCursorPos(L + 170, T + 230);
    Drag(*R, 170, 230);
    EXPECT_EQ(R->WindowLeft(), L + 20);
    EXPECT_EQ(R->WindowTop(), T + 30);
    // Released over the close button while dragging: no end, and the drag
    // ends with the button.
    Release(*R, 290, 10);
    EXPECT_FALSE(R->Terminated);
    EXPECT_FALSE(R->DraggingWindow);
    EXPECT_NE(GetCapture(), R->Handle);
    // Without a drag the close button ends the program.
    Release(*R, 290, 10);
    EXPECT_TRUE(R->Terminated);
}

TEST_F(ReaderControls, ReleaseOverALinkEndsADrag) {
    // Pressed on the bare page (window drag) or in the slider (slider
    // drag), released over the link: the link is followed and the drag is
    // over, so later moves neither move the window nor turn pages.
    struct Case {
        int PressX, PressY;
    };
    for (const Case C : {Case{150, 200}, Case{290, 100}}) {
        auto R = Open({.Pages = 6, .Links = true});
        int X, Y;
        ASSERT_TRUE(FindLink(*R, 40, 60, X, Y));
        const int L = R->WindowLeft(), T = R->WindowTop();
        SetCursorPos(L + C.PressX, T + C.PressY);
        Press(*R, C.PressX, C.PressY);
        ASSERT_TRUE(R->DraggingWindow || R->DraggingSlider);
        ASSERT_EQ(R->Book->PageIndex, 0);
        Release(*R, X, Y);
        EXPECT_EQ(R->Book->PageIndex, 3) << C.PressX;
        EXPECT_FALSE(R->DraggingWindow) << C.PressX;
        EXPECT_FALSE(R->DraggingSlider) << C.PressX;
        EXPECT_NE(GetCapture(), R->Handle) << C.PressX;
        SetCursorPos(L + C.PressX + 5, T + 300);
        Drag(*R, 290, 300); // a slider drag would jump to page 5 here
        EXPECT_EQ(R->Book->PageIndex, 3) << C.PressX;
        EXPECT_EQ(R->WindowLeft(), L) << C.PressX;
        EXPECT_EQ(R->WindowTop(), T) << C.PressX;
        R->Terminate();
    }
}

TEST_F(ReaderControls, TurnedPointsOutsideTheMapsAreNoControl) {
    auto R = Open({});
    R->Orientation = 2; // window 400 x 300
    R->PlaceWindow();
    // (399, 299) maps to (1, 399): the previous-page corner.
    Release(*R, 399, 299);
    EXPECT_FALSE(R->Terminated);
    int X = 399, Y = 299;
    R->MapPoint(X, Y);
    EXPECT_EQ(HotAreaAt(X, Y), 3);
    // Points mapped past the page read as nothing.
    EXPECT_EQ(HotAreaAt(300, 10), 0);
    EXPECT_EQ(HotAreaAt(10, 400), 0);
    R->Terminate();
}

TEST_F(ReaderControls, ActivationAndCaptureLossEndTheDrag) {
    auto R = Open({});
    const UINT Ends[] = {WM_CAPTURECHANGED, WM_ACTIVATE};
    for (UINT M : Ends) {
        Press(*R, 150, 200);
        ASSERT_TRUE(R->DraggingWindow);
        SendMessageA(R->Handle, M, 0, 0);
        EXPECT_FALSE(R->DraggingWindow) << M;
        ReleaseCapture();
    }
    R->Terminate();
}

TEST_F(ReaderControls, EscapeAndTheMinimiseButtonMinimise) {
    auto R = Open({});
    R->Show();
    struct Case {
        bool ByKey;
    };
    for (const Case C : {Case{true}, Case{false}}) {
        ShowWindow(R->Handle, SW_RESTORE);
        Move(*R, 220, 10); // the minimise button
        R->Timer(1);
        ASSERT_NE(R->FadeTick, 0xFFFF);
        if (C.ByKey)
            Key(*R, VK_ESCAPE);
        else
            Release(*R, 220, 10);
        EXPECT_TRUE(IsIconic(R->Handle)) << C.ByKey;
        EXPECT_EQ(R->FadeTick, 0xFFFF);
        EXPECT_EQ(R->Intensity, 0);
        EXPECT_FALSE(R->Terminated);
    }
    R->Terminate();
}

TEST_F(ReaderControls, SliderAndCornerDragsEndWithTheirButtonReleasedOutsideTheWindow) {
    // With the mouse captured a release outside the window still comes, at
    // a point off the window (left of or above it as numbers near 65535).
    // It ends the drag or the hold and acts on nothing: released above the
    // close button, say, it does not end the program.
    struct TCase {
        const char* Name;
        int PressX, PressY; // a press in the slider or a corner
        int ReleaseX, ReleaseY;
    } Cases[] = {
        {"slider, released right of the window", 290, 100, 340, 100},
        {"slider, released above it", 290, 100, 290, 65530},
        {"next corner, released below it", 295, 395, 296, 430},
        {"next corner, released above the close button", 295, 395, 295, 65530},
        {"previous corner, released left of it", 3, 395, 65533, 395},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto R = Open({.Pages = 40});
        R->Show();
        SetCursorPos(R->WindowLeft() + C.PressX, R->WindowTop() + C.PressY);
        Move(*R, C.PressX, C.PressY);
        Press(*R, C.PressX, C.PressY);
        EXPECT_EQ(GetCapture(), R->Handle);
        const int32_t Page = R->Book->PageIndex;
        Release(*R, C.ReleaseX, C.ReleaseY);
        EXPECT_FALSE(R->Terminated);
        EXPECT_FALSE(R->DraggingSlider);
        EXPECT_FALSE(R->ButtonDown);
        EXPECT_NE(GetCapture(), R->Handle);
        EXPECT_EQ(R->Book->PageIndex, Page);
        // Back over the page nothing follows the mouse: no jumps, no turns.
        SetCursorPos(R->WindowLeft() + C.PressX, R->WindowTop() + C.PressY);
        Move(*R, 290, 300);
        Move(*R, C.PressX, C.PressY);
        for (int i = 0; i < 30; ++i)
            R->Timer(1);
        EXPECT_EQ(R->Book->PageIndex, Page);
        R->Terminate();
    }
}

TEST_F(ReaderControls, AMoveWithoutTheButtonEndsADragWhoseReleaseWasMissed) {
    auto R = Open({.Pages = 10});
    Press(*R, 290, 55 + 3 * 29);
    ASSERT_TRUE(R->DraggingSlider);
    ASSERT_EQ(R->Book->PageIndex, 3);
    Move(*R, 290, 55 + 200); // no button: the drag is over, no jump to 7
    EXPECT_FALSE(R->DraggingSlider);
    EXPECT_EQ(R->Book->PageIndex, 3);
    EXPECT_NE(GetCapture(), R->Handle);
    // A held corner likewise stops repeating.
    SetCursorPos(R->WindowLeft() + 295, R->WindowTop() + 395);
    Move(*R, 295, 395);
    Press(*R, 295, 395);
    ASSERT_EQ(R->Book->PageIndex, 4);
    Move(*R, 294, 395);
    EXPECT_FALSE(R->ButtonDown);
    for (int i = 0; i < 30; ++i)
        R->Timer(1);
    EXPECT_EQ(R->Book->PageIndex, 4);
    R->Terminate();
}

namespace {

// Real mouse input, as the system delivers it to the window under the
// cursor (or the one that captured the mouse).
void Mouse(int X, int Y, DWORD Flags) {
    SetCursorPos(X, Y);
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags;
    SendInput(1, &In, sizeof In);
    // What the input makes of it reaches the window.
    for (DWORD Until = GetTickCount() + 150; GetTickCount() < Until;) {
        PumpMessages();
        Sleep(5);
    }
}

} // namespace

TEST_F(ReaderControls, ASliderDragByTheSystemsOwnInputEndsWhenReleasedOffTheWindow) {
    auto R = Open({.Pages = 10});
    R->Show();
    const int L = R->WindowLeft(), T = R->WindowTop();
    Mouse(L + 290, T + 55 + 3 * 29, MOUSEEVENTF_MOVE);
    Mouse(L + 290, T + 55 + 3 * 29, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(R->DraggingSlider);
    EXPECT_EQ(R->Book->PageIndex, 3);
    Mouse(L + 290, T + 55 + 200, MOUSEEVENTF_MOVE);
    EXPECT_EQ(R->Book->PageIndex, 7);
    Mouse(L + 420, T + 55 + 200, MOUSEEVENTF_MOVE); // off the window, still dragging
    Mouse(L + 420, T + 55 + 200, MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(R->DraggingSlider);
    EXPECT_NE(GetCapture(), R->Handle);
    Mouse(L + 290, T + 55 + 60, MOUSEEVENTF_MOVE); // hovering the slider jumps nowhere
    EXPECT_EQ(R->Book->PageIndex, 7);
    EXPECT_FALSE(R->Terminated);
    R->Terminate();
}
