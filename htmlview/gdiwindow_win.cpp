// The window services (see gdiwindow_win.h).
#include "htmlview/gdiwindow_win.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The parts of a bar that its look depends on: where it is, its thumb, and
// which parts are disabled or pressed.
bool SameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

// Sets a bar's state and has it drawn with the next paint, unless the
// system says it looks as it did (a page a little longer, a scroll by less
// than a pixel of the thumb): drawing a themed bar costs milliseconds under
// some systems.
// True when the bar looks different now and must be drawn again.
bool SetBar(HWND window, int bar, const SCROLLINFO& si) {
    LONG object = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    SCROLLBARINFO before{}, after{};
    before.cbSize = after.cbSize = sizeof before;
    bool known = GetScrollBarInfo(window, object, &before) != FALSE;
    SetScrollInfo(window, bar, &si, FALSE);
    return !(known && GetScrollBarInfo(window, object, &after) && SameLook(before, after));
}

void RedrawFrame(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

} // namespace

void THtWindowServices::Invalidate() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

HCURSOR THtWindowServices::CurrentCursor() const {
    return LoadCursor(nullptr, cursor_ == hcHand    ? IDC_HAND
                               : cursor_ == hcIBeam ? IDC_IBEAM
                                                    : IDC_ARROW);
}

void THtWindowServices::SetCursor(THtCursor c) {
    cursor_ = c;
    if (window_) ::SetCursor(CurrentCursor());
}

void THtWindowServices::ScrollBarChanged(int position, int range, int page) {
    if (!window_) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Always there, disabled when the page fits: a bar that came and went
    // would change the width and with it the layout.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, range - 1);
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = position;
    // Nothing to do for a reload or a repaint that leaves it as it is.
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    if (GetScrollInfo(window_, SB_VERT, &now) && now.nMin == si.nMin && now.nMax == si.nMax &&
        now.nPage == si.nPage && now.nPos == si.nPos)
        return;
    if (SetBar(window_, SB_VERT, si)) framePending_ = true;
}

void THtWindowServices::FrameAfterPaint() {
    if (!framePending_ || !window_) return;
    framePending_ = false;
    RedrawFrame(window_);
}

void THtWindowServices::HScrollBarChanged(int position, int range, int page) {
    if (!window_) return;
    // Only while the document is wider than the window: the bar takes
    // height, which changes no line.
    bool need = range > page;
    bool shown = (GetWindowLongA(window_, GWL_STYLE) & WS_HSCROLL) != 0;
    if (!need && !shown) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = need ? range - 1 : 0;
    si.nPage = need ? static_cast<UINT>(std::max(0, page)) : 0;
    si.nPos = need ? position : 0;
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    if (need == shown && GetScrollInfo(window_, SB_HORZ, &now) && now.nMin == si.nMin &&
        now.nMax == si.nMax && now.nPage == si.nPage && now.nPos == si.nPos)
        return;
    if (need == shown) {
        if (SetBar(window_, SB_HORZ, si)) RedrawFrame(window_);
        return;
    }
    SetScrollInfo(window_, SB_HORZ, &si, FALSE);
    ShowScrollBar(window_, SB_HORZ, need ? TRUE : FALSE);
    RedrawFrame(window_);
}

bool THtWindowServices::SetClipboardText(const std::string& text) {
    if (!OpenClipboard(window_)) return false;
    bool ok = false;
    if (EmptyClipboard()) {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        if (mem) {
            if (void* p = GlobalLock(mem)) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                GlobalUnlock(mem);
                ok = SetClipboardData(CF_TEXT, mem) != nullptr;
            }
            if (!ok) GlobalFree(mem);
        }
    }
    CloseClipboard();
    return ok;
}
