// Message boxes and the input box over Win32 (see Dialogs_win.h).
//
// The input box is a dialog template built in memory (no resource file):
// a prompt, an edit field and OK / Cancel, in the dialog font.
#include "duoleaf/forms/Dialogs_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "duoleaf/forms/Forms_win.h"

namespace {

// Shows the system's message boxes and an input box whose dialog template is written word by word
// into memory. InputQuery fills a TemplateWriter with the header and the items, then runs the
// dialog with a pointer to an InputState on its own stack. InputProc keeps that pointer in the
// dialog and writes the edited text through it on OK. The boxes take the main form as owner only
// while its window is visible.
HWND OwnerWindow() {
    TForm* f = Application ? Application->MainForm() : nullptr;
    HWND h = f ? f->Handle() : nullptr;
    return h && IsWindowVisible(h) ? h : nullptr;
}

std::string Title() {
    return Application ? Application->Title : std::string();
}

// Dialog templates are sequences of WORDs, DWORD aligned per item.
class TemplateWriter {
  public:
    void Word(WORD w) { data_.push_back(w); }
    void DWord(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    // Writes the text as UTF-16. The length of -1 makes both conversion calls include the closing
    // null, which is what ends the string in the template.
    void Text(const std::string& s) {
        int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
        std::vector<wchar_t> w(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
        for (wchar_t c : w)
            Word(static_cast<WORD>(c));
    }
    void Align() {
        // The size counts WORDs, so an odd one is two bytes past a DWORD boundary: 33 words become
        // 34.
        if (data_.size() % 2) Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              const std::string& text) {
        Align();
        DWord(style | WS_CHILD | WS_VISIBLE);
        DWord(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        // 0xFFFF says that the next word is the number of a system class, not the start of a class
        // name.
        Word(0xFFFF);
        Word(cls);
        Text(text);
        // The size of the item's creation data, of which there is none.
        Word(0);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

  private:
    std::vector<WORD> data_;
};

constexpr WORD kEdit = 100, kPrompt = 101;

struct InputState {
    std::string* value;
};

INT_PTR CALLBACK InputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Kept in the dialog because WM_COMMAND does not carry the pointer.
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        auto* st = reinterpret_cast<InputState*>(lp);
        SetDlgItemTextA(dlg, kEdit, st->value->c_str());
        SendDlgItemMessageA(dlg, kEdit, EM_SETSEL, 0, -1);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* st = reinterpret_cast<InputState*>(GetWindowLongPtrA(dlg, DWLP_USER));
            HWND edit = GetDlgItem(dlg, kEdit);
            int n = GetWindowTextLengthA(edit);
            std::string text(static_cast<size_t>(n) + 1, '\0');
            GetWindowTextA(edit, text.data(), n + 1);
            // The length asked for above may be larger than the text really copied, so the string
            // is cut at its null.
            text.resize(std::strlen(text.c_str()));
            *st->value = text;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

void ShowMessage(const std::string& text) {
    MessageBoxA(OwnerWindow(), text.c_str(), Title().c_str(), MB_OK);
}

void ShowErrorBox(const std::string& text) {
    MessageBoxA(OwnerWindow(), text.c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TemplateWriter t;
    t.DWord(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.DWord(0);
    // Must match the number of Item calls below, as the system reads that many.
    t.Word(4); // items
    t.Word(0);
    t.Word(0);
    t.Word(180);
    t.Word(63);
    t.Word(0); // no menu
    t.Word(0); // default class
    t.Text(caption);
    // DS_SETFONT makes the system expect a point size and a face name here, right after the
    // caption.
    t.Word(8);
    t.Text("MS Shell Dlg");
    t.Item(SS_LEFT, 8, 8, 164, 10, kPrompt, 0x0082, prompt);
    t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 20, 164, 12, kEdit, 0x0081, "");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 68, 42, 50, 14, IDOK, 0x0080, "OK");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 122, 42, 50, 14, IDCANCEL, 0x0080, "Cancel");
    std::string edited = value;
    InputState st{&edited};
    INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), OwnerWindow(),
                                        InputProc, reinterpret_cast<LPARAM>(&st));
    // Cancel and a dialog that could not be created (-1) both leave here, before value is touched.
    if (r != IDOK) return false;
    value = edited;
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& def) {
    std::string v = def;
    return InputQuery(caption, prompt, v) ? v : def;
}
