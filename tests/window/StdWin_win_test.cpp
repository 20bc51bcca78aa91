// The window layer under real Win32 messages: dispatch to the virtual
// operations, the window procedure's order of tests, the loops.
#include "reader/window/StdWin_win.h"

#include "tests/support/message_pump_win.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace pagorix;

namespace {

// Records every virtual operation it receives as a line of text.
class TRecorder : public TWin {
  public:
    std::vector<std::string> Log;
    int SetTextSeen = 0;
    bool TerminateOnKey = false;

    void BeforeCreate() override {
        Log.push_back("BeforeCreate handle=" + std::to_string(Handle != nullptr));
    }
    void AfterCreate() override {
        Log.push_back("AfterCreate handle=" + std::to_string(Handle != nullptr));
    }
    void BeforeDestroy() override { Log.push_back("BeforeDestroy"); }
    void Paint() override { Log.push_back("Paint"); }
    void MouseMove(std::int32_t X, std::int32_t Y) override {
        Log.push_back("Move " + std::to_string(X) + " " + std::to_string(Y));
    }
    void MouseButton(bool Down, std::int32_t B, std::int32_t X, std::int32_t Y) override {
        Log.push_back(std::string(Down ? "Down " : "Up ") + std::to_string(B) + " " +
                      std::to_string(X) + " " + std::to_string(Y));
    }
    void KeyEvent(bool Down, std::int32_t K) override {
        Log.push_back(std::string(Down ? "KeyDown " : "KeyUp ") + std::to_string(K));
        if (TerminateOnKey) Terminate();
    }
    void Timer(std::int32_t Id) override {
        Log.push_back("Timer " + std::to_string(Id));
        if (TerminateOnKey) Terminate();
    }
    void UserMessage(std::uint16_t A, std::uint16_t B) override {
        Log.push_back("User " + std::to_string(A) + " " + std::to_string(B));
    }

    // A handler of our own for WM_SETTEXT, and one replacing the base's
    // WM_KEYUP handler.
    void OnSetText(TMessage&) {
        ++SetTextSeen;
        if (ThrowInHandler) throw std::runtime_error("handler failed");
    }
    bool ThrowInHandler = false;
    void OnKeyUp(TMessage& M) { Log.push_back("OwnKeyUp " + std::to_string(M.WParam)); }
    const TMessageTable& MessageTable() const override {
        static const TMessageEntry E[] = {{WM_SETTEXT, Handler(&TRecorder::OnSetText)},
                                          {WM_KEYUP, Handler(&TRecorder::OnKeyUp)}};
        static const TMessageTable T{&WinMessageTable(), E, 2};
        return T;
    }
};

TWin* Stuck = nullptr;
void CALLBACK EndStuckLoop(HWND, UINT, UINT_PTR, DWORD) {
    if (Stuck != nullptr) Stuck->Terminate();
}

bool QuitPosted() {
    MSG M;
    return PeekMessageA(&M, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

} // namespace

TEST(StdWinWindow, CreateRunsHooksInOrderAndLinksTheObject) {
    auto W = NewWin<TRecorder>();
    ASSERT_NE(W->Handle, nullptr);
    EXPECT_EQ(W->Log, (std::vector<std::string>{"BeforeCreate handle=0", "AfterCreate handle=1"}));
    char Name[64] = {};
    GetClassNameA(W->Handle, Name, sizeof Name);
    EXPECT_STREQ(Name, "WCPagorix");
    char Title[64] = {};
    GetWindowTextA(W->Handle, Title, sizeof Title);
    EXPECT_STREQ(Title, "PagorixWin");
    EXPECT_FALSE(IsWindowVisible(W->Handle));
    EXPECT_EQ(W->WindowLeft(), 150);
    EXPECT_EQ(W->WindowTop(), 150);
    EXPECT_EQ(W->WindowWidth(), 200);
    EXPECT_EQ(W->WindowHeight(), 170);
    EXPECT_TRUE(GetWindowLongA(W->Handle, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    auto* Link = reinterpret_cast<TControl*>(GetWindowLongPtrA(W->Handle, GWLP_USERDATA));
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->LinkState, 1);
    EXPECT_EQ(Link->Window, W.get());
    EXPECT_EQ(GetCurrentObject(W->DC, OBJ_FONT), DefaultFont());
    LOGFONTA F{};
    GetObjectA(DefaultFont(), sizeof F, &F);
    EXPECT_EQ(F.lfHeight, -13);
    EXPECT_EQ(F.lfWeight, 400);
    EXPECT_STREQ(F.lfFaceName, "Arial");
    EXPECT_EQ(GetClassLongA(W->Handle, GCL_STYLE),
              static_cast<DWORD>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
}

TEST(StdWinWindow, MessagesReachTheirVirtualOperations) {
    struct Case {
        UINT Msg;
        WPARAM W;
        LPARAM L;
        const char* Expected;
    };
    const Case Cases[] = {
        {WM_MOUSEMOVE, 0, MAKELPARAM(12, 34), "Move 12 34"},
        {WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 5),
         "Move 65533 5"}, // captured, left of window
        {WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2), "Down 0 1 2"},
        {WM_LBUTTONUP, 0, MAKELPARAM(3, 4), "Up 0 3 4"},
        {WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 6), "Down 0 5 6"},
        {WM_RBUTTONDOWN, 0, MAKELPARAM(7, 8), "Down 1 7 8"},
        {WM_RBUTTONUP, 0, MAKELPARAM(9, 10), "Up 1 9 10"},
        {WM_KEYDOWN, 'N', 0, "KeyDown 78"},
        {WM_KEYUP, 'N', 0, "OwnKeyUp 78"}, // the subclass's handler replaces the base's
        {WM_TIMER, 1, 0, "Timer 1"},
        {WM_USER + 1, 0x12345, 0x6789A, "User 9029 30874"},
        {WM_PAINT, 0, 0, "Paint"},
        {WM_RBUTTONDBLCLK, 0, 0, nullptr}, // no handler
        {WM_CHAR, 'a', 0, nullptr},
        {WM_SYSKEYDOWN, VK_F10, 0, nullptr},
    };
    auto W = NewWin<TRecorder>();
    for (const Case& C : Cases) {
        W->Log.clear();
        SendMessageA(W->Handle, C.Msg, C.W, C.L);
        if (C.Expected == nullptr) {
            EXPECT_TRUE(W->Log.empty()) << C.Msg;
        } else {
            ASSERT_EQ(W->Log.size(), 1u) << C.Msg;
            EXPECT_EQ(W->Log[0], C.Expected);
        }
    }
}

TEST(StdWinWindow, DoubleClickIsPressReleasePressRelease) {
    auto W = NewWin<TRecorder>();
    // The same sequence the system sends for a double click on a CS_DBLCLKS class.
    const UINT Seq[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    W->Log.clear();
    for (UINT M : Seq)
        PostMessageA(W->Handle, M, 0, MAKELPARAM(4, 4));
    PumpMessages();
    EXPECT_EQ(W->Log,
              (std::vector<std::string>{"Down 0 4 4", "Up 0 4 4", "Down 0 4 4", "Up 0 4 4"}));
}

TEST(StdWinWindow, HandledMessagesStillReachDefWindowProc) {
    auto W = NewWin<TRecorder>();
    SendMessageA(W->Handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed"));
    EXPECT_EQ(W->SetTextSeen, 1);
    char Title[64] = {};
    GetWindowTextA(W->Handle, Title, sizeof Title);
    EXPECT_STREQ(Title, "changed"); // only the default processing sets it
    // The result is the default one, not the handler's.
    EXPECT_EQ(SendMessageA(W->Handle, WM_GETTEXTLENGTH, 0, 0), 7);
    // A handler that throws: the exception stays inside the window
    // procedure and the message still gets its default processing.
    W->ThrowInHandler = true;
    SendMessageA(W->Handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("failed"));
    EXPECT_EQ(W->SetTextSeen, 2);
    GetWindowTextA(W->Handle, Title, sizeof Title);
    EXPECT_STREQ(Title, "failed");
}

TEST(StdWinWindow, TerminatedWindowAnswersZeroAndSurvivesClose) {
    auto W = NewWin<TRecorder>();
    W->SetCaption("abc");
    W->Terminate();
    W->Log.clear();
    EXPECT_EQ(SendMessageA(W->Handle, WM_GETTEXTLENGTH, 0, 0), 0);
    SendMessageA(W->Handle, WM_KEYDOWN, 'A', 0);
    SendMessageA(W->Handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(W->Log.empty());
    EXPECT_TRUE(IsWindow(W->Handle));
}

TEST(StdWinWindow, UntouchedCloseDestroysTheWindowUnderTheLiveObject) {
    // WM_CLOSE of a running object reaches DefWindowProc, which destroys the
    // window: the object is told (link state 0), ends its loop, and is freed
    // later by its owner as usual.
    auto W = NewWin<TRecorder>();
    HWND H = W->Handle;
    TControl* Link = W->Link();
    PumpMessages();
    SendMessageA(H, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(H));
    EXPECT_EQ(Link->LinkState, 0);
    EXPECT_TRUE(W->Terminated);
    EXPECT_EQ(W->Handle, nullptr);
    EXPECT_TRUE(QuitPosted());
    // Its loops have nothing left to serve: Run ends at once instead of
    // waiting for a Terminate that cannot come, and the pending-message
    // step takes nothing meant for other windows.
    auto Other = NewWin<TRecorder>();
    PumpMessages();
    Other->Log.clear();
    PostMessageA(Other->Handle, WM_KEYDOWN, 'O', 0);
    // Should Run wait after all, a thread timer ends it after two seconds.
    Stuck = W.get();
    const UINT_PTR Rescue = SetTimer(nullptr, 0, 2000, EndStuckLoop);
    W->Terminated = false;
    W->Run();
    KillTimer(nullptr, Rescue);
    EXPECT_TRUE(W->Terminated);
    EXPECT_TRUE(Other->Log.empty()); // Run took no message
    W->ProcessPendingMessage();
    EXPECT_TRUE(Other->Log.empty());
    PumpMessages();
    EXPECT_EQ(Other->Log, (std::vector<std::string>{"KeyDown 79"}));
    W->Log.clear();
    W.reset(); // BeforeDestroy still runs; nothing touches the dead window
}

TEST(StdWinWindow, LinkStateOtherThanOneGoesStraightToDefault) {
    auto W = NewWin<TRecorder>();
    W->SetCaption("four");
    W->Link()->LinkState = 2;
    W->Log.clear();
    SendMessageA(W->Handle, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(W->Log.empty());
    EXPECT_EQ(SendMessageA(W->Handle, WM_GETTEXTLENGTH, 0, 0), 4);
    // WM_DESTROY is not looked at either: no quit message.
    SendMessageA(W->Handle, WM_DESTROY, 0, 0);
    EXPECT_FALSE(QuitPosted());
    W->Link()->LinkState = 1;
}

TEST(StdWinWindow, NcDestroyUnlinksTheWindow) {
    auto W = NewWin<TRecorder>();
    W->SetCaption("xy");
    EXPECT_EQ(SendMessageA(W->Handle, WM_NCDESTROY, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtrA(W->Handle, GWLP_USERDATA), 0);
    W->Log.clear();
    SendMessageA(W->Handle, WM_KEYDOWN, 'A', 0); // no link: default only
    EXPECT_TRUE(W->Log.empty());
    EXPECT_EQ(SendMessageA(W->Handle, WM_GETTEXTLENGTH, 0, 0), 2);
}

TEST(StdWinWindow, TwoWindowsShareTheClassAndKeepTheirOwnMessages) {
    auto A = NewWin<TRecorder>();
    auto B = NewWin<TRecorder>();
    A->Log.clear();
    B->Log.clear();
    SendMessageA(A->Handle, WM_KEYDOWN, 'A', 0);
    SendMessageA(B->Handle, WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(A->Log, (std::vector<std::string>{"KeyDown 65"}));
    EXPECT_EQ(B->Log, (std::vector<std::string>{"KeyDown 66"}));
    EXPECT_EQ(GetClassLongPtrA(A->Handle, GCLP_WNDPROC), GetClassLongPtrA(B->Handle, GCLP_WNDPROC));
}

TEST(StdWinWindow, PendingMessageTakesOnlyOwnWindowAndNeverWaits) {
    auto A = NewWin<TRecorder>();
    auto B = NewWin<TRecorder>();
    PumpMessages();
    A->Log.clear();
    B->Log.clear();
    A->ProcessPendingMessage(); // nothing there: returns at once
    PostMessageA(B->Handle, WM_KEYDOWN, 'B', 0);
    PostMessageA(A->Handle, WM_KEYDOWN, 'A', 0);
    A->ProcessPendingMessage();
    EXPECT_EQ(A->Log, (std::vector<std::string>{"KeyDown 65"}));
    EXPECT_TRUE(B->Log.empty());
    PumpMessages();
    EXPECT_EQ(B->Log, (std::vector<std::string>{"KeyDown 66"}));
}

TEST(StdWinWindow, RunServesEveryWindowAndIgnoresQuitUntilTerminated) {
    auto A = NewWin<TRecorder>();
    auto B = NewWin<TRecorder>();
    PumpMessages();
    A->Log.clear();
    B->Log.clear();
    A->TerminateOnKey = true;
    A->Terminated = true; // Run starts by clearing it
    // The quit message comes before the timer, so Run must take it and go on.
    PostQuitMessage(0);
    PostMessageA(B->Handle, WM_KEYDOWN, 'B', 0);
    SetTimer(A->Handle, 7, 10, nullptr);
    A->Run();
    KillTimer(A->Handle, 7);
    EXPECT_EQ(B->Log, (std::vector<std::string>{"KeyDown 66"}));
    EXPECT_EQ(A->Log, (std::vector<std::string>{"Timer 7"}));
    EXPECT_TRUE(A->Terminated);
    EXPECT_FALSE(QuitPosted());
}

TEST(StdWinWindow, FreeingRunsBeforeDestroyThenDestroysTheWindow) {
    auto W = NewWin<TRecorder>();
    HWND H = W->Handle;
    PumpMessages();
    QuitPosted();
    W->Terminate();
    TRecorder* Raw = W.get();
    Raw->Log.clear();
    Raw->Destroy();
    EXPECT_EQ(Raw->Log, (std::vector<std::string>{"BeforeDestroy"}));
    EXPECT_FALSE(IsWindow(H));
    EXPECT_FALSE(QuitPosted()); // the owner's own destruction posts no quit
    Raw->Destroy();             // a second time does nothing
    EXPECT_EQ(Raw->Log.size(), 1u);
}

TEST(StdWinWindow, GeometryOperations) {
    auto W = NewWin<TRecorder>();
    W->SetWindowStyle(WS_SYSMENU);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(W->Handle, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
              static_cast<DWORD>(WS_SYSMENU));
    W->SetWindowSize(321, 123);
    EXPECT_EQ(W->WindowWidth(), 321);
    EXPECT_EQ(W->WindowHeight(), 123);
    EXPECT_EQ(W->WindowLeft(), 150); // the size keeps the position
    W->SetWindowPosition(40, 50);
    EXPECT_EQ(W->WindowLeft(), 40);
    EXPECT_EQ(W->WindowTop(), 50);
    EXPECT_EQ(W->WindowWidth(), 321); // the position keeps the size
}
