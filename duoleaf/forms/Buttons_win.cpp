// Flat speed buttons over Win32 (see Buttons_win.h).
#include "duoleaf/forms/Buttons_win.h"

#include <commctrl.h>

#include "duoleaf/forms/Forms_win.h"

// Draws a flat button from a character picture and turns mouse messages into clicks. Two flags
// carry the state: hot_ for the mouse being over the button and down_ for a press in progress. The
// message handler changes them and asks for a repaint, and Paint derives the frame and the
// picture's shift from them.
TSpeedButton::TSpeedButton(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    HWND h = CreateWindowExA(0, ControlClassName(), "", WS_CHILD | WS_VISIBLE, 0, 0, 23, 22,
                             parent->Handle(), nullptr, GetModuleHandleA(nullptr), this);
    AttachHandle(h);
}

void TSpeedButton::SetGlyph(std::vector<std::string> rows) {
    glyph_ = std::move(rows);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TSpeedButton::SetHint(const std::string& hint) {
    Hint = hint;
    TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    // The tooltip window belongs to the form at the top of the parent chain; under any other top
    // window the hint is stored but not registered.
    auto* form = dynamic_cast<TForm*>(top);
    if (!form) return;
    TOOLINFOA ti{};
    // The older, shorter record size, which common controls before version 6 also accept.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = form->Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(handle_);
    ti.lpszText = const_cast<char*>(Hint.c_str());
    HWND tips = form->HintWindow();
    // A tool is identified by hwnd and uId, so removing it first lets a second call replace the
    // hint instead of adding the button twice.
    SendMessageA(tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

namespace {
// Maps a picture character to its colour. Any character not listed clears draw, so the pixel keeps
// the button face; the returned 0 alone would mean black.
COLORREF GlyphColour(char c, bool& draw) {
    draw = true;
    switch (c) {
    case '#':
        return RGB(0, 0, 0);
    case 'w':
        return RGB(255, 255, 255);
    case 'g':
        return RGB(128, 128, 128);
    case 's':
        return RGB(192, 192, 192);
    case 'b':
        return RGB(0, 0, 128);
    case 'B':
        return RGB(0, 0, 255);
    case 'r':
        return RGB(128, 0, 0);
    case 'y':
        return RGB(255, 255, 0);
    case 'G':
        return RGB(0, 128, 0);
    default:
        draw = false;
        return 0;
    }
}
} // namespace

void TSpeedButton::Paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (down_ && hot_)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    int rows = static_cast<int>(glyph_.size());
    int cols = 0;
    for (const auto& row : glyph_)
        cols = std::max(cols, static_cast<int>(row.size()));
    // Centres the picture on its longest row and shifts it one pixel while pressed: 16 columns in
    // a width of 23 start at 3, or at 4 when held down.
    int x0 = (r.right - cols) / 2 + (down_ && hot_ ? 1 : 0);
    int y0 = (r.bottom - rows) / 2 + (down_ && hot_ ? 1 : 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < static_cast<int>(glyph_[y].size()); ++x) {
            bool draw;
            COLORREF c = GlyphColour(glyph_[y][x], draw);
            if (draw) SetPixelV(dc, x0 + x, y0 + y, c);
        }
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        Paint(dc);
        EndPaint(handle_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, because Paint fills the whole client area itself;
        // erasing first would only flicker.
        return 1;
    case WM_MOUSEMOVE:
        if (!hot_) {
            hot_ = true;
            // Windows sends one WM_MOUSELEAVE per request, so tracking is asked for again each
            // time the mouse enters.
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, handle_, 0};
            TrackMouseEvent(&t);
            InvalidateRect(handle_, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(handle_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    // The window class has CS_DBLCLKS, so the second press of a quick pair arrives as this
    // message; unhandled, that click would be lost.
    case WM_LBUTTONDBLCLK:
        down_ = true;
        hot_ = true;
        SetCapture(handle_);
        InvalidateRect(handle_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (!down_) return 0;
        // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED.
        down_ = false;
        ReleaseCapture();
        // With the mouse captured the release may lie left of or above the button; the cast to
        // short keeps such coordinates negative.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT r;
        GetClientRect(handle_, &r);
        bool inside = PtInRect(&r, p) != 0;
        hot_ = inside;
        InvalidateRect(handle_, nullptr, FALSE);
        if (inside) Click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture taken away during a press cancels it, so a later release does not click.
        down_ = false;
        InvalidateRect(handle_, nullptr, FALSE);
        return 0;
    }
    return TWinControl::WndProc(msg, wp, lp);
}
