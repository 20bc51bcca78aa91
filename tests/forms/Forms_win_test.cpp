// Forms, menus, controls and boxes of our toolkit layer, as real windows.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "duoleaf/forms/Buttons_win.h"
#include "duoleaf/forms/ComCtrls_win.h"
#include "duoleaf/forms/Dialogs_win.h"
#include "duoleaf/forms/ExtCtrls_win.h"
#include "duoleaf/forms/Forms_win.h"
#include "duoleaf/forms/Menus_win.h"
#include "duoleaf/forms/SysUtils.h"
#include "tests/forms/WindowPixels_win.h"
#include "tests/support/dialog_driver_win.h"

namespace {

// Builds real windows from the toolkit's form, panel, button, status bar and menu classes and
// checks them through their own methods and through Win32 calls. Each test makes its own
// TApplication, and all but the one on creation errors use a TTestForm, whose handlers record what
// ran in log and clicks. Keys go through PostKey and the message loop, while mouse and status bar
// messages are sent straight to the windows. Boxes wait for an answer, so tests that open one
// first set up a TDialogDriver and then read in Seen what was shown.
struct TTestForm : TForm {
    explicit TTestForm(TComponent* owner) : TForm(owner), menu(this) {
        SetBounds(192, 121, 696, 480);
        panel = new TPanel(this, this);
        panel->SetHeight(30);
        panel->SetAlign(alTop);
        button = new TSpeedButton(this, panel);
        button->SetBounds(656, 2, 23, 22);
        button->SetAnchorRight(true);
        button->SetHint("Print Right Page");
        button->OnClick = [this](TObject*) { ++clicks; };
        status = new TStatusBar(this, this, 2);
        right = new TPanel(this, this);
        // The division rounds down, so with an odd client width the spare pixel goes to left: 689
        // would give 344 here and 345 there.
        right->SetWidth(ClientWidth() / 2);
        right->SetAlign(alRight);
        left = new TPanel(this, this);
        left->SetAlign(alClient);
        auto* view = menu.Items.Add(new TMenuItem(this));
        view->Caption = "&View";
        first = view->Add(new TMenuItem(this));
        first->Caption = "&First";
        first->ShortCut = ShortCut(vkF2, scShift);
        first->OnClick = [this](TObject*) { log += "first "; };
        next = view->Add(new TMenuItem(this));
        next->Caption = "&Next";
        next->ShortCut = ShortCut(vkF4);
        next->OnClick = [this](TObject*) { log += "next "; };
        auto* sep = view->Add(new TMenuItem(this));
        sep->Caption = "-";
        single = view->Add(new TMenuItem(this));
        single->Caption = "&Single Page";
        SetMenu(&menu);
    }
    // This body runs before the members and the base class are destroyed, so the controls go while
    // the menu and the form still exist. The button goes before the panel it sits on.
    ~TTestForm() override {
        delete left;
        delete right;
        delete status;
        delete button;
        delete panel;
    }
    TMainMenu menu;
    TPanel *panel, *left, *right;
    TSpeedButton* button;
    TStatusBar* status;
    TMenuItem *first, *next, *single;
    std::string log;
    int clicks = 0;
};

// MF_BYCOMMAND also searches submenus, so the bar's handle is enough for items under View. An
// unknown command gives an empty string.
std::string MenuText(HMENU menu, UINT cmd) {
    char buf[128];
    int n = GetMenuStringA(menu, cmd, buf, sizeof buf, MF_BYCOMMAND);
    return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

// The key is posted, not sent, so that it passes through the message loop. The message carries no
// shift state; that is set in the thread's key table (0x80 marks a key as down) and must stay
// there until ProcessMessages has handled the key.
void PostKey(HWND h, WORD vk, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(h, WM_KEYDOWN, vk, 1);
    Application->ProcessMessages();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

} // namespace

TEST(FormsWin, LayoutFollowsAlignmentAndResizing) {
    TApplication app;
    app.Initialize();
    auto* f = app.CreateForm<TTestForm>();
    f->Show();
    app.ProcessMessages();
    // The frame's size depends on the system, so the expected values are worked out from the
    // client area, not from the 696 by 480 of the whole window.
    int cw = f->ClientWidth(), ch = f->ClientHeight();
    EXPECT_EQ(f->Left(), 192);
    EXPECT_EQ(f->Width(), 696);
    EXPECT_EQ(f->panel->Width(), cw);
    EXPECT_EQ(f->panel->Height(), 30);
    EXPECT_EQ(f->status->Top() + f->status->Height(), ch);
    EXPECT_EQ(f->right->Width(), cw / 2);
    EXPECT_EQ(f->right->Left() + f->right->Width(), cw);
    EXPECT_EQ(f->left->Width(), cw - cw / 2);
    EXPECT_EQ(f->left->Top(), 30);
    EXPECT_EQ(f->left->Height(), f->status->Top() - 30);
    int gap = f->panel->ClientWidth() - f->button->Left();

    // The form grows from 696 to 801, so the button has to move 105 pixels to the right for the
    // gap to stay the same.
    f->SetBounds(100, 100, 801, 500);
    app.ProcessMessages();
    EXPECT_EQ(f->panel->ClientWidth() - f->button->Left(), gap); // anchored to the right edge
    // No messages are processed before the next checks, so hiding the panel must redo the layout
    // at once. GetWindowRect then confirms that the real window was resized too, not just the
    // stored width.
    f->right->SetVisible(false);
    EXPECT_EQ(f->left->Width(), f->ClientWidth());
    RECT r;
    GetWindowRect(f->left->Handle(), &r);
    EXPECT_EQ(r.right - r.left, f->ClientWidth());

    // Squeezed below the bars' heights and grown again: the bars come back.
    int statusHeight = f->status->Height();
    // Caption and menu plus 12 leaves at most 12 pixels of client height, less than the top
    // panel's 30 alone.
    f->SetBounds(100, 100, 801, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 12);
    app.ProcessMessages();
    EXPECT_LT(f->panel->Height() + f->status->Height(), 30 + statusHeight);
    f->SetBounds(100, 100, 801, 500);
    app.ProcessMessages();
    EXPECT_EQ(f->panel->Height(), 30);
    EXPECT_EQ(f->status->Height(), statusHeight);
    EXPECT_EQ(f->status->Top() + f->status->Height(), f->ClientHeight());
    EXPECT_EQ(f->left->Top(), 30);
}

TEST(FormsWin, MenusShortcutsAndCheckMarks) {
    TApplication app;
    auto* f = app.CreateForm<TTestForm>();
    f->Show();
    HMENU bar = f->menu.Handle();
    EXPECT_EQ(GetMenu(f->Handle()), bar);
    EXPECT_EQ(MenuText(bar, f->first->Command()), "&First\tShift+F2");
    EXPECT_EQ(MenuText(bar, f->next->Command()), "&Next\tF4");
    f->single->SetChecked(true);
    EXPECT_TRUE(GetMenuState(bar, f->single->Command(), MF_BYCOMMAND) & MF_CHECKED);
    f->single->SetChecked(false);
    EXPECT_FALSE(GetMenuState(bar, f->single->Command(), MF_BYCOMMAND) & MF_CHECKED);

    // Keys reach the menu from any child window of the form.
    PostKey(f->left->Handle(), VK_F4, false);
    PostKey(f->Handle(), VK_F2, true);
    PostKey(f->Handle(), VK_F2, false); // plain F2 is no shortcut here
    // This is the message a menu choice sends, so it reaches the same handler as F4 and accounts
    // for the last "next" in the log.
    SendMessageA(f->Handle(), WM_COMMAND, f->next->Command(), 0);
    EXPECT_EQ(f->log, "next first next ");
}

TEST(FormsWin, SpeedButtonClickAndHint) {
    TApplication app;
    auto* f = app.CreateForm<TTestForm>();
    f->Show();
    HWND b = f->button->Handle();
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The button is 23 wide, so x = 40 lies outside it, while the 5, 5 of the other messages lies
    // inside. Of two presses one counts.
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(40, 5)); // released outside: no click
    EXPECT_EQ(f->clicks, 1);
    EXPECT_EQ(f->button->Width(), 23);
    EXPECT_EQ(f->button->Height(), 22);
    HWND tips = f->HintWindow();
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
    char text[80] = {};
    TOOLINFOA ti{};
    // The V1 size is accepted by older common controls as well, which refuse the full structure.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = f->Handle();
    // A tool is looked up by hwnd and uId together: here the form and the button's own window
    // handle. If none matched, text would stay empty.
    ti.uId = reinterpret_cast<UINT_PTR>(b);
    ti.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, "Print Right Page");
}

TEST(FormsWin, StatusPanels) {
    TApplication app;
    auto* f = app.CreateForm<TTestForm>();
    f->status->SetPanelWidth(0, 300);
    f->status->SetPanelWidth(1, 300);
    f->status->SetPanelText(0, "page 3 - chapter");
    f->status->SetPanelText(1, "page 4 - end");
    char buf[64] = {};
    SendMessageA(f->status->Handle(), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "page 4 - end");
    int edges[2];
    // SB_GETPARTS gives right edges, not widths; for the first panel the two are the same.
    SendMessageA(f->status->Handle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    EXPECT_EQ(edges[0], 300);
    EXPECT_EQ(f->status->PanelText(0), "page 3 - chapter");
}

// A new text is painted with the bar's next paint, not at once, and the
// bar then looks as the control paints that text itself; a text the panel
// has already paints nothing.
TEST(FormsWin, StatusTextsPaintWithTheNextPaint) {
    TApplication app;
    app.Initialize();
    auto* f = app.CreateForm<TTestForm>();
    f->Show();
    f->status->SetPanelWidth(0, 300);
    app.ProcessMessages();
    HWND bar = f->status->Handle();
    // The reference pictures come from the control itself, so the comparisons don't depend on the
    // system's font or theme.
    const std::vector<uint32_t> empty = WindowPixels(bar);
    ASSERT_FALSE(empty.empty());
    // As the control shows texts it is sent directly (it paints at once).
    auto direct = [&](int part, const char* text) {
        SendMessageA(bar, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
        UpdateWindow(bar);
        return WindowPixels(bar);
    };
    direct(0, "page 3 - chapter");
    const std::vector<uint32_t> both = direct(1, "page 4 - end");
    // The texts went to the control past the status object, so they are cleared the same way. The
    // bar must look empty again before the object's own texts are tested.
    direct(0, "");
    direct(1, "");
    EXPECT_NE(both, empty);
    ASSERT_EQ(WindowPixels(bar), empty);

    f->status->SetPanelText(0, "page 3 - chapter");
    f->status->SetPanelText(1, "page 4 - end");
    RECT pending{};
    // FALSE asks for the pending area without erasing it, and the query doesn't validate it, so
    // the paint is still due.
    EXPECT_TRUE(GetUpdateRect(bar, &pending, FALSE));
    EXPECT_EQ(WindowPixels(bar), empty); // nothing painted yet
    UpdateWindow(bar);
    EXPECT_EQ(WindowPixels(bar), both);
    // A full repaint must give the same picture, which shows that the control keeps the texts and
    // they weren't just drawn once.
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(WindowPixels(bar), both);

    f->status->SetPanelText(1, "page 4 - end");
    EXPECT_FALSE(GetUpdateRect(bar, &pending, FALSE));
    // A hidden bar stays hidden.
    f->status->SetVisible(false);
    f->status->SetPanelText(0, "page 5");
    EXPECT_FALSE(IsWindowVisible(bar));
    char buf[64] = {};
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "page 5");
}

TEST(FormsWin, BoxesShowTextsAndReturnAnswers) {
    TApplication app;
    app.Title = "Sample";
    app.CreateForm<TTestForm>()->Show();
    // One answer for each of the five boxes below, in the order they open.
    TDialogDriver driver({{IDOK, false, ""},
                          {IDOK, true, "Ann Reader"},
                          {IDCANCEL, true, "ignored"},
                          {IDOK, true, ""},
                          {kPressEnter, true, "3"}});
    ShowMessage("book is empty");
    std::string owner = "Quen Haldor";
    EXPECT_TRUE(InputQuery("Book Owner", "Enter your name:", owner));
    EXPECT_EQ(owner, "Ann Reader");
    // The name accepted above is now the default. Cancelling returns that default and drops the
    // typed "ignored".
    EXPECT_EQ(InputBox("Book Owner", "Enter your name:", owner), "Ann Reader"); // cancelled
    EXPECT_EQ(InputBox("Reader Page", "Goto (1 - 5", ""), "");
    EXPECT_EQ(InputBox("Reader Page", "Goto (1 - 5", ""), "3"); // Enter presses OK
    // The lines below index Seen, so a missing box has to end the test here.
    ASSERT_EQ(driver.Seen.size(), 5u);
    EXPECT_EQ(driver.Seen[0].Caption, "Sample");
    EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"book is empty"});
    EXPECT_EQ(driver.Seen[1].Caption, "Book Owner");
    EXPECT_EQ(driver.Seen[1].Texts, std::vector<std::string>{"Enter your name:"});
    EXPECT_EQ(driver.Seen[1].Edit, "Quen Haldor");
    EXPECT_EQ(driver.Seen[3].Texts, std::vector<std::string>{"Goto (1 - 5"});
}

TEST(FormsWin, CreateErrorIsShownAndDestroyRunsWithWindow) {
    struct TFailing : TForm {
        explicit TFailing(TComponent* o) : TForm(o) {
            OnCreate = [](TObject*) { throw Exception("Cannot read archive"); };
            // Records whether the window still exists when OnDestroy runs. The pointer must be set
            // before the form is destroyed.
            OnDestroy = [this](TObject*) { *destroyedWithWindow = IsWindow(Handle()) != 0; };
        }
        bool* destroyedWithWindow = nullptr;
    };
    bool withWindow = false;
    TDialogDriver driver({TDialogAnswer{IDOK, false, ""}});
    {
        // The form is still returned and usable after OnCreate has thrown. The flag and the driver
        // are declared outside this block, so they outlive the application.
        TApplication app;
        auto* f = app.CreateForm<TFailing>();
        f->destroyedWithWindow = &withWindow;
        app.DestroyForms();
    }
    ASSERT_EQ(driver.Seen.size(), 1u);
    EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Cannot read archive"});
    EXPECT_TRUE(withWindow);
}

TEST(FormsWin, FailingShortcutIsShownAndTheLoopGoesOn) {
    TApplication app;
    auto* f = app.CreateForm<TTestForm>();
    f->next->OnClick = [](TObject*) { throw Exception("Cannot read archive"); };
    TDialogDriver driver({TDialogAnswer{IDOK, false, ""}});
    PostKey(f->Handle(), VK_F4, false);
    // The second key shows that the loop survived the first one's exception: its handler still
    // logs "first ".
    PostKey(f->Handle(), VK_F2, true);
    ASSERT_EQ(driver.Seen.size(), 1u);
    EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Cannot read archive"});
    EXPECT_EQ(f->log, "first ");
    EXPECT_FALSE(app.Terminated());
}
