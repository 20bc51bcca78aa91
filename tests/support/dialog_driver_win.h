// Answers the modal boxes a test opens on its own thread: a thread timer
// looks for a visible dialog window every 30 ms, records its caption and
// texts, puts text into its edit field when asked, and presses a button.
// The box's own modal loop delivers the timer, so the code under test runs
// unchanged.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Button kPressEnter: the Enter key goes to the control with the focus.
constexpr int kPressEnter = -1;

struct TDialogAnswer {
    int Button = IDOK;
    bool SetEdit = false;
    std::string EditText;
};

struct TSeenDialog {
    std::string Caption;
    std::vector<std::string> Texts; // static texts, in child order
    std::string Edit;               // edit text before it was changed
    bool HasEdit = false;
};

class TDialogDriver {
  public:
    explicit TDialogDriver(std::vector<TDialogAnswer> answers) : answers_(std::move(answers)) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 30, &TDialogDriver::Tick);
    }
    ~TDialogDriver() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    TDialogDriver(const TDialogDriver&) = delete;
    TDialogDriver& operator=(const TDialogDriver&) = delete;

    std::vector<TSeenDialog> Seen;

  private:
    static std::string Text(HWND h) {
        char buf[2048];
        int n = GetWindowTextA(h, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
    }
    static std::string ClassOf(HWND h) {
        char buf[64];
        int n = GetClassNameA(h, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
    }
    static BOOL CALLBACK FindDialog(HWND h, LPARAM lp) {
        if (IsWindowVisible(h) && ClassOf(h) == "#32770") {
            *reinterpret_cast<HWND*>(lp) = h;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK Child(HWND h, LPARAM lp) {
        auto* seen = reinterpret_cast<TSeenDialog*>(lp);
        std::string cls = ClassOf(h);
        if (_stricmp(cls.c_str(), "Static") == 0 && !Text(h).empty())
            seen->Texts.push_back(Text(h));
        if (_stricmp(cls.c_str(), "Edit") == 0) {
            seen->HasEdit = true;
            seen->Edit = Text(h);
        }
        return TRUE;
    }
    static BOOL CALLBACK SetEditText(HWND h, LPARAM lp) {
        if (_stricmp(ClassOf(h).c_str(), "Edit") == 0)
            SetWindowTextA(h, reinterpret_cast<const char*>(lp));
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TDialogDriver* self = active_;
        if (!self || self->busy_) return;
        HWND dlg = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
        if (!dlg) return;
        self->busy_ = true;
        TSeenDialog seen;
        seen.Caption = Text(dlg);
        EnumChildWindows(dlg, Child, reinterpret_cast<LPARAM>(&seen));
        self->Seen.push_back(seen);
        TDialogAnswer a;
        if (self->next_ < self->answers_.size()) a = self->answers_[self->next_++];
        if (a.SetEdit)
            EnumChildWindows(dlg, SetEditText, reinterpret_cast<LPARAM>(a.EditText.c_str()));
        if (a.Button == kPressEnter) {
            HWND focus = GetFocus();
            PostMessageA(focus ? focus : dlg, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageA(focus ? focus : dlg, WM_KEYUP, VK_RETURN, 0xC01C0001);
        } else {
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(a.Button, BN_CLICKED), 0);
        }
        self->busy_ = false;
    }

    static inline TDialogDriver* active_ = nullptr;
    std::vector<TDialogAnswer> answers_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
    bool busy_ = false;
};
