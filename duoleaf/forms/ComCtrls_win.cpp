// The status bar over the common control (see ComCtrls_win.h). The bar does
// not place itself: our parent's alignment does, so it is made with a fixed
// height from the dialog font.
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
    SetAlign(alBottom);
    ApplyParts();
}

void TStatusBar::SetPanelText(int i, const std::string& text) {
    texts_.at(static_cast<size_t>(i)) = text;
    SendMessageA(handle_, SB_SETTEXTA, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(texts_[i].c_str()));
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
        SendMessageA(handle_, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(texts_[i].c_str()));
}
