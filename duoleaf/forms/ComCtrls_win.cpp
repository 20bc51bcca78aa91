// The status bar over the common control (see ComCtrls_win.h). The bar does
// not place itself: our parent's alignment does, so it is made with a fixed
// height from the dialog font.
//
// The control paints itself at once for every new text, which takes about
// a millisecond under some systems, and a page turn sets two texts. Its
// window is subclassed so that the paint a new text asks for is left
// pending instead: the texts changed then paint together, with the rest
// of the window, at the next paint.
#include "duoleaf/forms/ComCtrls_win.h"

#include <commctrl.h>

#include "base/handles_win.h"

TStatusBar::TStatusBar(TComponent* owner, TWinControl* parent, int panels)
    : TWinControl(owner, parent), texts_(static_cast<size_t>(panels)),
      widths_(static_cast<size_t>(panels), 50) {
    HWND h =
        CreateWindowExA(0, STATUSCLASSNAMEA, "",
                        WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
                        0, 100, 20, parent->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    TEXTMETRICA tm{};
    {
        TWindowDC dc(h);
        TSelectObject font(dc.Get(), GetStockObject(DEFAULT_GUI_FONT));
        GetTextMetricsA(dc.Get(), &tm);
    }
    MoveWindow(h, 0, 0, 100, tm.tmHeight + 8, FALSE);
    AttachHandle(h);
    SetWindowSubclass(h, DeferPaints, 0, reinterpret_cast<DWORD_PTR>(this));
    SetAlign(alBottom);
    ApplyParts();
}

TStatusBar::~TStatusBar() {
    if (handle_) RemoveWindowSubclass(handle_, DeferPaints, 0);
}

LRESULT CALLBACK TStatusBar::DeferPaints(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                         DWORD_PTR self) {
    // Not validated: the region stays for the next paint.
    if (msg == WM_PAINT && reinterpret_cast<TStatusBar*>(self)->settingText_) return 0;
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(h, DeferPaints, 0);
    return DefSubclassProc(h, msg, wp, lp);
}

void TStatusBar::SetText(size_t i) {
    settingText_ = true;
    SendMessageA(handle_, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(texts_[i].c_str()));
    settingText_ = false;
}

void TStatusBar::SetPanelText(int i, const std::string& text) {
    std::string& panel = texts_.at(static_cast<size_t>(i));
    if (panel == text) return; // shown already
    panel = text;
    SetText(static_cast<size_t>(i));
}

void TStatusBar::SetPanelWidth(int i, int width) {
    widths_.at(static_cast<size_t>(i)) = width;
    ApplyParts();
}

void TStatusBar::ApplyParts() {
    std::vector<int> edges;
    int x = 0;
    for (size_t i = 0; i < widths_.size(); ++i) {
        x += widths_[i];
        edges.push_back(i + 1 == widths_.size() ? -1 : x);
    }
    SendMessageA(handle_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < texts_.size(); ++i)
        SetText(i);
}
