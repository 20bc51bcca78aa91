// The application object and forms over Win32 (see Forms_win.h).
#include "duoleaf/forms/Forms_win.h"

#include <commctrl.h>

#include <algorithm>

#include "duoleaf/forms/Menus_win.h"

// Runs the program's message loop and the top-level windows it serves. The application owns the
// forms; HandleMessage offers each key press to the form it belongs to as a menu shortcut before
// dispatching it, and other messages reach TForm::WndProc, which turns them into layout, menu
// clicks, popups and events. Closing the main form only sets the terminated flag that Run checks,
// and Run then tears the forms down: the OnDestroy handlers first, then Destroying and the delete
// for each form.
TApplication* Application = nullptr;

// --- TForm ---

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr) {
    HWND h = CreateWindowExA(0, ControlClassName(), "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr,
                             GetModuleHandleA(nullptr), this);
    AttachHandle(h);
}

TForm::~TForm() {
    if (hints_) DestroyWindow(hints_);
}

std::string TForm::Caption() const {
    char buf[1024];
    int n = GetWindowTextA(handle_, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

void TForm::SetCaption(const std::string& text) {
    SetWindowTextA(handle_, text.c_str());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(handle_, &wp);
    if (wp.showCmd == SW_SHOWMAXIMIZED || wp.showCmd == SW_SHOWMINIMIZED || IsZoomed(handle_) ||
        IsIconic(handle_)) {
        // Moving a maximized or minimized window would disturb its state, so only the rectangle it
        // will be restored to changes.
        wp.rcNormalPosition = {left, top, left + width, top + height};
        SetWindowPlacement(handle_, &wp);
    } else {
        MoveWindow(handle_, left, top, width, height, TRUE);
    }
    SyncBounds();
}

TWindowState TForm::WindowState() const {
    // Until the first Show the window is hidden and its real state says nothing, so the requested
    // one is reported.
    if (!shown_) return pendingState_;
    return IsZoomed(handle_) ? wsMaximized : IsIconic(handle_) ? wsMinimized : wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    pendingState_ = s;
    if (shown_)
        ShowWindow(handle_, s == wsMaximized   ? SW_MAXIMIZE
                            : s == wsMinimized ? SW_MINIMIZE
                                               : SW_RESTORE);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    if (menu)
        menu->AttachTo(handle_);
    else
        ::SetMenu(handle_, nullptr);
}

void TForm::Show() {
    shown_ = true;
    // Only a pending wsMaximized changes how the window opens.
    ShowWindow(handle_, pendingState_ == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetForegroundWindow(handle_);
    UpdateWindow(handle_);
}

void TForm::SetVisible(bool v) {
    if (v)
        Show();
    else
        ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
    if (Application && Application->MainForm() == this) Application->Terminate();
}

bool TForm::IsShortCut(TShortCut sc) {
    if (!menu_) return false;
    TMenuItem* item = menu_->Items.FindShortCut(sc);
    if (!item) return false;
    // An exception from the click passes through here; HandleMessage catches it.
    item->Click();
    return true;
}

void TForm::SetPopupMenu(TWinControl* control, TPopupMenu* menu) {
    popups_.emplace_back(control, menu);
}

HWND TForm::HintWindow() {
    // Made on first use and owned by the form's window.
    if (!hints_) {
        hints_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    return hints_;
}

void TForm::DoCreate() {
    try {
        if (OnCreate) OnCreate(this);
    } catch (...) {
        ShowHandlerException();
    }
}

void TForm::DoDestroy() {
    if (destroyed_) return;
    // Set before the handler runs, so a call made from inside it does not run it again.
    destroyed_ = true;
    try {
        if (OnDestroy) OnDestroy(this);
    } catch (...) {
        ShowHandlerException();
    }
}

void TForm::Destroying() {
    if (destroying_) return;
    // Must be set before SetMenu below: taking the menu bar off sends WM_SIZE, and WndProc has to
    // see the flag by then.
    destroying_ = true;
    OnCreate = nullptr;
    OnDestroy = nullptr;
    OnResize = nullptr;
    popups_.clear();
    if (menu_) SetMenu(nullptr);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // WM_CLOSE is swallowed because the default handling would destroy the window under the
    // object.
    if (destroying_) return msg == WM_CLOSE ? 0 : DefWindowProcA(handle_, msg, wp, lp);
    switch (msg) {
    case WM_SIZE:
        // A minimized window has no client area worth laying out, so the children keep their
        // places. Otherwise they are laid out before OnResize, which can read their new sizes.
        if (wp != SIZE_MINIMIZED) {
            Realign();
            // The maximized size is not recorded, so the stored bounds stay those of the restored
            // window.
            if (!IsZoomed(handle_)) SyncBounds();
            if (OnResize) OnResize(this);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        // The larger of the two wins, so a constraint of 0 leaves the system's minimum.
        mm->ptMinTrackSize.x = std::max<LONG>(mm->ptMinTrackSize.x, Constraints.MinWidth);
        mm->ptMinTrackSize.y = std::max<LONG>(mm->ptMinTrackSize.y, Constraints.MinHeight);
        return 0;
    }
    case WM_MOVE:
        if (!IsZoomed(handle_) && !IsIconic(handle_)) SyncBounds();
        return 0;
    case WM_COMMAND:
        // A menu command has lp 0; one from a control carries its window handle and goes to the
        // default handling.
        if (lp == 0 && menu_)
            if (TMenuItem* item = menu_->Items.FindCommand(LOWORD(wp))) {
                item->Click();
                return 0;
            }
        break;
    case WM_CONTEXTMENU:
        for (auto& [control, menu] : popups_) {
            HWND target = reinterpret_cast<HWND>(wp);
            if (control->Handle() == target || IsChild(control->Handle(), target)) {
                // Screen coordinates are signed: left of the primary monitor, a low word of 65436
                // means -100.
                int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
                // Both are -1 when the menu was asked for from the keyboard; it then opens just
                // inside the control's corner.
                if (x == -1 && y == -1) {
                    RECT r;
                    GetWindowRect(control->Handle(), &r);
                    x = r.left + 8;
                    y = r.top + 8;
                }
                menu->Popup(x, y);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

// --- TApplication ---

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
}

TApplication::~TApplication() {
    // Done while Application is still set, so OnDestroy handlers can use it.
    DestroyForms();
    // A later application object may have taken the global over, and then it stays.
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
}

bool TApplication::HandleMessage(MSG& m) {
    if (m.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        TShortCut sc = static_cast<TShortCut>(m.wParam & 0xFF);
        if (GetKeyState(VK_SHIFT) < 0) sc |= scShift;
        if (GetKeyState(VK_CONTROL) < 0) sc |= scCtrl;
        if (GetKeyState(VK_MENU) < 0) sc |= scAlt;
        // The key goes to the focused control, so its top-level window is what identifies the
        // form. Keys in a dialog have another root and run no menu command.
        HWND root = GetAncestor(m.hwnd, GA_ROOT);
        for (auto& f : forms_) {
            if (f->Handle() != root) continue;
            // A failing command is shown; it must not end the loop.
            try {
                // A key that ran a command is not dispatched, so the focused control never sees
                // it.
                if (f->IsShortCut(sc)) return true;
            } catch (...) {
                ShowHandlerException();
                return true;
            }
        }
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return true;
}

void TApplication::ProcessMessages() {
    MSG m;
    while (!terminated_ && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        HandleMessage(m);
}

void TApplication::Run() {
    if (mainForm_ && !terminated_) mainForm_->Show();
    MSG m;
    while (!terminated_) {
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        // 0 is a quit message and -1 a failed call; neither leaves a message to handle.
        if (r == 0 || r == -1) break;
        HandleMessage(m);
    }
    // Also set when the loop ended by itself, so ProcessMessages called from an OnDestroy handler
    // returns at once.
    terminated_ = true;
    DestroyForms();
}

void TApplication::Terminate() {
    terminated_ = true;
    // Wakes Run's wait; a quit message would also end later modal loops.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void TApplication::DestroyForms() {
    // Every handler runs before the first form is freed, so one form's OnDestroy can still read
    // another form.
    for (auto& f : forms_)
        f->DoDestroy();
    // The form made last goes first, each one silenced by Destroying before its destructor starts.
    while (!forms_.empty()) {
        forms_.back()->Destroying();
        forms_.pop_back();
    }
    mainForm_ = nullptr;
}
