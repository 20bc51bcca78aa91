// Message and information boxes under wine: keys, clicks, hover colour,
// deactivation, the canvas layout and the one-box-at-a-time rule.
#include "reader/window/help_win.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/handles_win.h"
#include "reader/imaging/embed.h"

using namespace pagorix;

namespace {

// The canvas is prepared once, as the program does.
void Prepare() {
    // The flag is static, so it lives across the tests and later calls skip the work. Each box
    // draws on the one shared MessageSurface.
    static bool Done = false;
    if (!Done) PrepareBoxCanvas();
    Done = true;
}

// Last is the index of the last button, not a count: three captions give 2, and an empty list
// gives -1, which leaves the box without buttons.
TWinPtr<THelpWin> Box(std::vector<std::string> Captions, std::string Text = "Text") {
    Prepare();
    const auto Last = static_cast<std::int32_t>(Captions.size()) - 1;
    return NewWin<THelpWin>(Text, Last, Captions, "Caption");
}

// SendMessage returns only after the window has handled the key, so a test can check the box's
// fields on the next line.
void Key(THelpWin& B, int Code) {
    SendMessageA(B.Handle, WM_KEYDOWN, static_cast<WPARAM>(Code), 0);
}

// Reads the frame colour off the canvas instead of fixing it here. A box must have been drawn
// first, so tests call Box before this.
TCell Frame() {
    return MessageSurface->CellAt(12, 12);
}

// Runs Script from inside the modal loop of the next message box.
std::function<void()> Script;
// A timer without a window is delivered through whichever message loop runs on this thread, here
// the modal loop of MessageBox. It is killed before Script runs, so it fires once even if Script
// handles messages itself.
void CALLBACK RunScript(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    if (Script) Script();
}

} // namespace

// Closing and choosing are checked apart. Return closes a box without buttons yet chooses -1, and
// 'N' on a lone "Ok" leaves the box open but still sets the choice to -1.
TEST(HelpBox, KeysChooseButtonsByTheirKeywordLists) {
    struct Case {
        std::vector<std::string> Captions;
        int Key;
        bool Closes;
        std::int32_t Chosen;
    };
    const Case Cases[] = {
        {{"Ok"}, VK_RETURN, true, 0},
        {{"Ok"}, VK_ESCAPE, true, -1},
        {{"Ok"}, 'Y', false, -1},
        {{"Ok"}, 'N', false, -1},
        {{"Ok"}, 'O', false, -1},
        {{"Continue"}, VK_RETURN, true, 0},
        {{"Okay"}, VK_RETURN, true, -1}, // "OKAY:" is not in the list
        {{"Yes", "No"}, 'Y', true, 0},
        {{"Yes", "No"}, 'N', true, 1},
        {{"Yes", "No"}, VK_ESCAPE, true, 1},
        {{"Yes", "No"}, VK_RETURN, true, 0},
        {{"yes", "no"}, 'N', true, 1},       // captions are compared in capitals
        {{"Yes", "Ok"}, VK_RETURN, true, 1}, // the last match wins
        {{}, VK_RETURN, true, -1},
        {{}, 'N', false, -1},
    };
    // One box per caption set; each key starts from a fresh, running box state.
    TWinPtr<THelpWin> B;
    // No case uses this caption set, so the first comparison differs and B is filled before it is
    // used.
    std::vector<std::string> Shown{"-"};
    for (const Case& C : Cases) {
        if (C.Captions != Shown) {
            B = Box(C.Captions);
            Shown = C.Captions;
            EXPECT_EQ(B->ChosenButton, 0);
        }
        // A key that closed the box leaves its mark in both fields, so they are reset before each
        // case. Starting from 0 also shows that a key without a match really writes -1.
        B->Terminated = false;
        B->ChosenButton = 0;
        Key(*B, C.Key);
        EXPECT_EQ(B->Terminated, C.Closes) << C.Key;
        EXPECT_EQ(B->ChosenButton, C.Chosen) << C.Key;
    }
    B->Terminate();
}

// Return closes this box when pressed, as the table above shows, so unchanged fields here mean
// that only the press counts.
TEST(HelpBox, KeyReleaseDoesNothing) {
    auto B = Box({"Ok"});
    SendMessageA(B->Handle, WM_KEYUP, VK_RETURN, 0);
    EXPECT_FALSE(B->Terminated);
    EXPECT_EQ(B->ChosenButton, 0);
    B->Terminate();
}

TEST(HelpBox, ButtonsAreLaidOutRightToLeft) {
    auto B = Box({"Yes", "No", "Cancel"});
    ASSERT_EQ(B->Buttons.size(), 3u);
    // Each button is 80 wide and 6 away from its neighbour, so the left edges go down by 86: 298,
    // 212, 126. The first caption therefore stands at the right end, with its right edge at 378.
    const std::int32_t Left[] = {298, 212, 126};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(B->Buttons[i].ButtonLeft, Left[i]);
        EXPECT_EQ(B->Buttons[i].ButtonRight, Left[i] + 80);
        EXPECT_EQ(B->Buttons[i].ButtonTop, 124);
        EXPECT_EQ(B->Buttons[i].ButtonBottom, 146);
    }
    EXPECT_EQ(B->Buttons[2].ButtonCaption, "Cancel");
    B->Terminate();
}

TEST(HelpBox, ClickReleaseInsideAButtonChoosesIt) {
    struct Case {
        int X, Y;
        bool Down;
        bool Closes;
        std::int32_t Chosen;
    };
    // "Yes" covers 298 to 378 and "No" 212 to 292, both from row 124 to 146 with the edges counted
    // in. So 378,146 still hits, while 295 falls between the two and rows 123 and 147 miss.
    const Case Cases[] = {
        {300, 130, false, true, 0}, {378, 146, false, true, 0},  // corner included
        {292, 124, false, true, 1}, {295, 130, false, false, 0}, // the gap
        {300, 130, true, false, 0}, {300, 147, false, false, 0}, {300, 123, false, false, 0},
    };
    auto B = Box({"Yes", "No"});
    for (const Case& C : Cases) {
        B->Terminated = false;
        B->ChosenButton = 0;
        SendMessageA(B->Handle, C.Down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, MAKELPARAM(C.X, C.Y));
        EXPECT_EQ(B->Terminated, C.Closes) << C.X << "," << C.Y;
        EXPECT_EQ(B->ChosenButton, C.Chosen) << C.X << "," << C.Y;
    }
    B->Terminate();
}

TEST(HelpBox, HoverTurnsAButtonLightGreyOnTheCanvas) {
    auto B = Box({"Yes", "No"});
    const TCell F = Frame();
    // If the frame already had the hover colour, the comparisons below could not tell a hovered
    // button from a plain one.
    ASSERT_NE(F, BoxHoverColour);
    // One pixel inside the corner of button 0 at 298,124; 213,125 is the same spot on button 1.
    EXPECT_EQ(MessageSurface->CellAt(299, 125), F);
    SendMessageA(B->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(300, 130));
    EXPECT_EQ(B->HoverButton, 0);
    EXPECT_EQ(MessageSurface->CellAt(299, 125), BoxHoverColour);
    EXPECT_EQ(MessageSurface->CellAt(213, 125), F);
    // The pointer goes straight from one button to the other, so a single move has to restore the
    // old button and colour the new one.
    SendMessageA(B->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(250, 140));
    EXPECT_EQ(B->HoverButton, 1);
    EXPECT_EQ(MessageSurface->CellAt(299, 125), F);
    EXPECT_EQ(MessageSurface->CellAt(213, 125), BoxHoverColour);
    SendMessageA(B->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(100, 30));
    EXPECT_EQ(B->HoverButton, -1);
    EXPECT_EQ(MessageSurface->CellAt(213, 125), F);
    // The window shows the canvas.
    UpdateWindow(B->Handle);
    SendMessageA(B->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(300, 130));
    // This reads the window and not the canvas, so it fails if the hover colour is drawn but never
    // reaches the screen.
    const COLORREF C = GetPixel(TWindowDC(B->Handle).Get(), 299, 125);
    EXPECT_EQ(C, RGB(0xE0, 0xE0, 0xE0));
    B->Terminate();
}

TEST(HelpBox, CanvasLayoutAndMessageText) {
    auto Empty = Box({"Ok"}, "");
    const TCell F = Frame();
    struct Pixel {
        int X, Y;
        bool Panel; // white, else the frame colour
    };
    // The last point lies inside the "Ok" button, which has the frame colour while the pointer is
    // elsewhere. 295,130 is just left of that button and still belongs to the white panel.
    const Pixel Pixels[] = {{20, 65, true},    {378, 100, true}, {10, 124, true},
                            {200, 143, true},  {295, 130, true}, {10, 144, false},
                            {378, 146, false}, {299, 125, false}};
    // The whole panel is white when there is nothing to say but a space.
    for (const Pixel& P : Pixels)
        EXPECT_EQ(MessageSurface->CellAt(P.X, P.Y), P.Panel ? 0x00FFFFFFu : F) << P.X;
    Empty->Terminate();
    // A living box keeps its own font selected in the shared canvas, so this one goes before the
    // next is made.
    Empty.reset();
    // Text is black, starts at (20, 65), and a second line follows below.
    auto Two = Box({"Ok"}, "MMMM\r\nMMMM");
    // The scan stops at row 123, just above the buttons, so only message text can be found. If
    // nothing black turns up, FirstRow stays -1 and the first check below fails.
    int FirstRow = -1, LastRow = -1, LeftCol = 1000;
    for (int y = 60; y < 124; ++y)
        for (int x = 15; x < 120; ++x)
            if (MessageSurface->CellAt(x, y) == 0) {
                if (FirstRow < 0) FirstRow = y;
                LastRow = y;
                if (x < LeftCol) LeftCol = x;
            }
    EXPECT_GE(FirstRow, 65);
    EXPECT_LE(FirstRow, 70);
    EXPECT_GE(LeftCol, 20);
    EXPECT_LE(LeftCol, 23);
    EXPECT_GE(LastRow - FirstRow, 16); // two lines of a 13-pixel font
    Two->Terminate();
    Two.reset();
    // Text is neither wrapped nor shortened: a line wider than the panel
    // runs to its right edge, and lines beyond the panel run on into the
    // button row (both areas are repainted white by every box).
    auto Long = Box({"Ok"}, std::string(40, 'M') + "\rM\rM\rM\rM\rM\rM");
    // Counts the black cells of a rectangle, with both corners included.
    auto BlackIn = [](int X1, int Y1, int X2, int Y2) {
        int N = 0;
        for (int y = Y1; y <= Y2; ++y)
            for (int x = X1; x <= X2; ++x)
                N += MessageSurface->CellAt(x, y) == 0;
        return N;
    };
    EXPECT_GT(BlackIn(360, 65, 378, 80), 0);   // the first line, at the panel's end
    // At 13 pixels a line from row 65, the fifth line starts at 117 and the sixth at 130, so both
    // reach into this area.
    EXPECT_GT(BlackIn(20, 125, 60, 146), 0);   // the fifth and sixth lines
    EXPECT_EQ(BlackIn(300, 125, 320, 146), 0); // the button is drawn over them
    Long->Terminate();
}

TEST(HelpBox, LastIndexOutsideTheCaptionsIsBroughtIntoRange) {
    struct Case {
        std::int32_t LastIndex;
        std::vector<std::string> Captions;
        std::size_t Buttons;
    };
    // -5 with no captions gives no button, and 3 with one caption is cut back to index 0. An index
    // of 0 with two captions is in range and shows only the first.
    const Case Cases[] = {
        {-5, {}, 0},
        {3, {"Ok"}, 1},
        {0, {"Yes", "No"}, 1},
    };
    Prepare();
    for (const Case& C : Cases) {
        auto B = NewWin<THelpWin>("Text", C.LastIndex, C.Captions, "Caption");
        EXPECT_EQ(B->Buttons.size(), C.Buttons) << C.LastIndex;
        B->Terminate();
    }
}

TEST(HelpBox, WindowIsABorderlessCentredToolWindow) {
    auto B = Box({"Ok"});
    EXPECT_EQ(B->WindowWidth(), 390);
    EXPECT_EQ(B->WindowHeight(), 158);
    // 195 is half the width of 390. The top is 60 above the middle of the screen, not half the
    // height of 158, so the box sits 19 pixels below true centre.
    EXPECT_EQ(B->WindowLeft(), GetSystemMetrics(SM_CXSCREEN) / 2 - 195);
    EXPECT_EQ(B->WindowTop(), GetSystemMetrics(SM_CYSCREEN) / 2 - 60);
    EXPECT_TRUE(IsWindowVisible(B->Handle));
    EXPECT_EQ(GetWindowLongA(B->Handle, GWL_STYLE) &
                  (WS_CAPTION | WS_BORDER | WS_SYSMENU | WS_THICKFRAME),
              0);
    EXPECT_TRUE(GetWindowLongA(B->Handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    char T[32] = {};
    GetWindowTextA(B->Handle, T, sizeof T);
    EXPECT_STREQ(T, "Caption");
    B->Terminate();
}

// Only the loss of activation closes the box, and it leaves ChosenButton as it stands: 0 in a
// fresh box, -1 after a key that matched nothing.
TEST(HelpBox, DeactivationClosesAndKeepsTheChoice) {
    auto B = Box({"Ok"});
    SendMessageA(B->Handle, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(B->Terminated);
    SendMessageA(B->Handle, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(B->Terminated);
    EXPECT_EQ(B->ChosenButton, 0);
    auto K = Box({"Ok"});
    Key(*K, 'N'); // nothing matched, box stays, choice now -1
    SendMessageA(K->Handle, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(K->Terminated);
    EXPECT_EQ(K->ChosenButton, -1);
}

TEST(HelpBox, BoxRestoresTheCanvasFont) {
    Prepare();
    // The font is noted before any box exists. The inner block then ends the box's life, so the
    // last check sees the canvas after the box is gone.
    HGDIOBJ Before = GetCurrentObject(static_cast<HDC>(MessageSurface->DC), OBJ_FONT);
    {
        auto B = Box({"Ok"});
        EXPECT_NE(GetCurrentObject(static_cast<HDC>(MessageSurface->DC), OBJ_FONT), Before);
        B->Terminate();
    }
    EXPECT_EQ(GetCurrentObject(static_cast<HDC>(MessageSurface->DC), OBJ_FONT), Before);
}

// ShowInfoBox returns while the box is still open and hands it over, so the caller has to end it.
TEST(HelpBox, InfoBoxIsShownAndLeftToItsCreator) {
    Prepare();
    auto B = ShowInfoBox("Author, Title", "Information");
    EXPECT_TRUE(IsWindowVisible(B->Handle));
    EXPECT_TRUE(B->Buttons.empty());
    EXPECT_FALSE(B->Terminated);
    EXPECT_EQ(OpenMessageBox(), nullptr); // an information box does not count
    B->Terminate();
}

TEST(HelpBox, MessageBoxReturnsTheChoiceAndAllowsOneBoxAtATime) {
    Prepare();
    // MessageBox does not return 99 here, so the check for -1 also fails if the nested call never
    // happened.
    std::int32_t Nested = 99;
    bool SawBox = false;
    Script = [&] {
        THelpWin* Open = OpenMessageBox();
        SawBox = Open != nullptr;
        if (!Open) return;
        // This call must return without a loop of its own, or the key that closes the outer box
        // would never be sent.
        Nested = MessageBox("second", "", {"Ok"}); // refused at once
        Key(*Open, 'N');
    };
    // The timer is set first because MessageBox does not return until the box closes. Script then
    // presses 'N', which picks index 1 of "Yes", "No".
    SetTimer(nullptr, 0, 20, RunScript);
    EXPECT_EQ(MessageBox("Really?", "Question", {"Yes", "No"}), 1);
    EXPECT_TRUE(SawBox);
    EXPECT_EQ(Nested, -1);
    EXPECT_EQ(OpenMessageBox(), nullptr);
    // Closed, the next box opens again.
    Script = [] {
        if (THelpWin* Open = OpenMessageBox()) Key(*Open, VK_ESCAPE);
    };
    SetTimer(nullptr, 0, 20, RunScript);
    EXPECT_EQ(MessageBox("THE END", "THE END", {"Ok"}), -1);
    Script = nullptr;
}

TEST(HelpBox, ClickingAnotherWindowClosesTheModalBoxWithZero) {
    Prepare();
    struct TPlain : TWin {};
    auto Main = NewWin<TPlain>();
    Main->Show();
    Script = [&] {
        // Activating the other window deactivates the box, which closes with its choice still at
        // the initial 0.
        if (OpenMessageBox() != nullptr) SetActiveWindow(Main->Handle);
    };
    SetTimer(nullptr, 0, 20, RunScript);
    EXPECT_EQ(MessageBox("THE END", "THE END", {"Ok"}), 0);
    EXPECT_EQ(GetActiveWindow(), Main->Handle); // the window active before
    // Script refers to the local Main, so it is emptied before the test ends; RunScript skips an
    // empty one.
    Script = nullptr;
    Main->Terminate();
}
