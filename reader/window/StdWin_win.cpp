// StdWin: window class, the one window procedure, dispatch and the loops.
//
// The window procedure's tests run in a fixed order (no link, terminated,
// link state, WM_DESTROY, WM_NCDESTROY, everything else) because each later
// test may only look at an object that the earlier ones proved alive.
#include "reader/window/StdWin_win.h"

#include <exception>

namespace pagorix {

const char* const WindowClassName = "WCPagorix";
const char* const InitialTitle = "PagorixWin";

namespace {

HICON TheClassIcon = nullptr;

std::int32_t LowX(LPARAM L) {
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(L & 0xFFFF));
}
std::int32_t HighY(LPARAM L) {
    return static_cast<std::int32_t>(
        static_cast<std::uint16_t>((static_cast<DWORD>(L) >> 16) & 0xFFFF));
}

} // namespace

HFONT DefaultFont() {
    static HFONT Font = [] {
        LOGFONTA F{};
        F.lfHeight = -13;
        F.lfWeight = 400;
        F.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(F.lfFaceName, "Arial", LF_FACESIZE);
        return CreateFontIndirectA(&F);
    }();
    return Font;
}

namespace {
// The font exists from program start-up on, before the first window.
[[maybe_unused]] const HFONT StartupFont = DefaultFont();
} // namespace

void SetClassIcon(HICON Icon) {
    TheClassIcon = Icon;
}
HICON ClassIcon() {
    return TheClassIcon;
}

const TMessageTable& WinMessageTable() {
    static const TMessageEntry Entries[] = {
        {WM_PAINT, &TWin::WinPaint},
        {WM_MOUSEMOVE, &TWin::WinMouseMove},
        {WM_LBUTTONDOWN, &TWin::WinLButtonDown},
        {WM_LBUTTONDBLCLK, &TWin::WinLButtonDown},
        {WM_LBUTTONUP, &TWin::WinLButtonUp},
        {WM_RBUTTONDOWN, &TWin::WinRButtonDown},
        {WM_RBUTTONUP, &TWin::WinRButtonUp},
        {WM_KEYDOWN, &TWin::WinKeyDown},
        {WM_KEYUP, &TWin::WinKeyUp},
        {WM_TIMER, &TWin::WinTimer},
        {WM_USER + 1, &TWin::WinUser},
    };
    static const TMessageTable Table{nullptr, Entries, sizeof Entries / sizeof Entries[0]};
    return Table;
}

TWin::TWin() = default;

const TMessageTable& TWin::MessageTable() const {
    return WinMessageTable();
}

void TWin::Create() {
    BeforeCreate();
    WindowProc = &StdWindowProc;
    HINSTANCE Instance = GetModuleHandleA(nullptr);
    WNDCLASSA C{};
    C.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    C.lpfnWndProc = WindowProc;
    C.hInstance = Instance;
    C.hIcon = TheClassIcon;
    C.lpszClassName = WindowClassName;
    RegisterClassA(&C); // fails harmlessly once the class exists
    Handle =
        CreateWindowExA(0, WindowClassName, InitialTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        150, 150, 200, 170, nullptr, nullptr, Instance, nullptr);
    Control = std::make_unique<TControl>();
    Control->LinkState = 1;
    Control->Window = this;
    SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Control.get()));
    SetWindowExStyle(WS_EX_CONTROLPARENT);
    DC = GetDC(Handle);
    SelectObject(DC, DefaultFont());
    AfterCreate();
}

void TWin::Destroy() {
    if (Control == nullptr) return; // never created, or destroyed already
    BeforeDestroy();
    Terminated = true;
    HWND Taken = Handle;
    Handle = nullptr;
    if (Taken != nullptr) {
        ReleaseDC(Taken, DC);
        DC = nullptr;
        DestroyWindow(Taken);
    }
    Control.reset();
}

TWin::~TWin() {
    // An object freed without Destroy still must not leave a window pointing
    // at freed memory.
    if (Handle != nullptr) {
        SetWindowLongPtrA(Handle, GWLP_USERDATA, 0);
        ReleaseDC(Handle, DC);
        DestroyWindow(Handle);
    }
}

void TWinDeleter::operator()(TWin* W) const {
    if (W == nullptr) return;
    W->Destroy();
    delete W;
}

void TWin::HandleMessage(const TMessageRec& Rec, bool& CallDefault) {
    CallDefault = true;
    TMessage M{Rec.Msg, Rec.WParam, Rec.LParam, 0};
    for (const TMessageTable* T = &MessageTable(); T != nullptr; T = T->Parent) {
        for (std::size_t i = 0; i < T->Count; ++i) {
            if (T->Entries[i].Msg == Rec.Msg) {
                (this->*(T->Entries[i].Handler))(M);
                return;
            }
        }
    }
}

LRESULT CALLBACK StdWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* Link = reinterpret_cast<TControl*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
    if (Link == nullptr) return DefWindowProcA(Window, Msg, WParam, LParam);
    TWin* W = Link->Window;
    if (W->Terminated) return 0;
    if (Link->LinkState != 1) return DefWindowProcA(Window, Msg, WParam, LParam);
    if (Msg == WM_DESTROY) {
        // The system destroys the window under a live object: the object ends
        // its loop and stays valid for its owner, who frees it as usual.
        Link->LinkState = 0;
        W->Terminated = true;
        ReleaseDC(Window, W->DC);
        W->DC = nullptr;
        W->Handle = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
        return 0;
    }
    bool CallDefault = true;
    try {
        W->HandleMessage(TMessageRec{Window, Msg, WParam, LParam}, CallDefault);
    } catch (const std::exception&) {
        // A handler that fails leaves the message to the default processing.
    } catch (...) {
    }
    if (CallDefault) return DefWindowProcA(Window, Msg, WParam, LParam);
    return 0;
}

void TWin::ProcessPendingMessage() {
    // Without a window a null handle would take any window's messages.
    if (Handle == nullptr) return;
    MSG M;
    if (PeekMessageA(&M, Handle, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageA(&M);
    }
}

void TWin::ProcessNextMessage() {
    MSG M;
    BOOL R = GetMessageA(&M, nullptr, 0, 0);
    if (R > 0) {
        TranslateMessage(&M);
        DispatchMessageA(&M);
    }
}

void TWin::Run() {
    // A window that is gone (destroyed under the object) would never end
    // the loop: nothing is left to run for.
    if (Handle == nullptr) {
        Terminated = true;
        return;
    }
    Terminated = false;
    while (!Terminated) {
        MSG M;
        if (!PeekMessageA(&M, nullptr, 0, 0, PM_NOREMOVE) && Idle()) continue;
        ProcessNextMessage();
    }
}

void TWin::SetWindowPosition(std::int32_t X, std::int32_t Y) {
    MoveWindow(Handle, X, Y, WindowWidth(), WindowHeight(), TRUE);
}

std::int32_t TWin::WindowWidth() const {
    RECT R{};
    GetWindowRect(Handle, &R);
    return R.right - R.left;
}
std::int32_t TWin::WindowHeight() const {
    RECT R{};
    GetWindowRect(Handle, &R);
    return R.bottom - R.top;
}
std::int32_t TWin::WindowLeft() const {
    RECT R{};
    GetWindowRect(Handle, &R);
    return R.left;
}
std::int32_t TWin::WindowTop() const {
    RECT R{};
    GetWindowRect(Handle, &R);
    return R.top;
}

void TWin::SetWindowSize(std::int32_t W, std::int32_t H) {
    SetWindowPos(Handle, nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TWin::Show() {
    ShowWindow(Handle, SW_SHOW);
    SetForegroundWindow(Handle);
    UpdateWindow(Handle);
}

void TWin::SetWindowStyle(LONG S) {
    SetWindowLongA(Handle, GWL_STYLE, S);
}
void TWin::SetWindowExStyle(LONG S) {
    SetWindowLongA(Handle, GWL_EXSTYLE, S);
}
void TWin::SetCaption(const std::string& Text) {
    SetWindowTextA(Handle, Text.c_str());
}

void TWin::WinPaint(TMessage&) {
    Paint();
}
void TWin::WinMouseMove(TMessage& M) {
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    MouseKeys = M.WParam;
    MouseMove(LowX(M.LParam), HighY(M.LParam));
}
void TWin::WinLButtonDown(TMessage& M) {
    MouseKeys = M.WParam;
    MouseButton(true, 0, LowX(M.LParam), HighY(M.LParam));
}
void TWin::WinLButtonUp(TMessage& M) {
    MouseKeys = M.WParam;
    MouseButton(false, 0, LowX(M.LParam), HighY(M.LParam));
}
void TWin::WinRButtonDown(TMessage& M) {
    MouseKeys = M.WParam;
    MouseButton(true, 1, LowX(M.LParam), HighY(M.LParam));
}
void TWin::WinRButtonUp(TMessage& M) {
    MouseKeys = M.WParam;
    MouseButton(false, 1, LowX(M.LParam), HighY(M.LParam));
}
void TWin::WinKeyDown(TMessage& M) {
    KeyEvent(true, static_cast<std::int32_t>(M.WParam));
}
void TWin::WinKeyUp(TMessage& M) {
    KeyEvent(false, static_cast<std::int32_t>(M.WParam));
}
void TWin::WinTimer(TMessage& M) {
    Timer(static_cast<std::int32_t>(M.WParam));
}
void TWin::WinUser(TMessage& M) {
    UserMessage(static_cast<std::uint16_t>(M.WParam & 0xFFFF),
                static_cast<std::uint16_t>(M.LParam & 0xFFFF));
}

} // namespace pagorix
