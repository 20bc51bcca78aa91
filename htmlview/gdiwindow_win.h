// The window services of the control's GDI host: repaints, the cursor,
// the scroll bars and the clipboard, for the control's child window (none
// at all for a printer host, which has no window).
//
// The vertical bar takes its new values at once but is drawn again only
// by FrameAfterPaint, which the window calls once a paint has put the text
// on the screen: under some systems a themed bar takes longer to draw than
// a page, and a new page's text should not wait for it. A bar whose look
// does not change is not drawn again at all.
#pragma once

#include <windows.h>

#include <string>

#include "htmlview/host.h"

class THtWindowServices {
  public:
    // window: the control (null: every service does nothing).
    explicit THtWindowServices(HWND window) : window_(window) {}

    void Invalidate();
    void SetCursor(THtCursor c);
    // The system cursor for the last SetCursor.
    HCURSOR CurrentCursor() const;
    // The vertical bar: always there, disabled when the page fits.
    void ScrollBarChanged(int position, int range, int page);
    void FrameAfterPaint();
    // The horizontal bar: shown only while range is more than page.
    void HScrollBarChanged(int position, int range, int page);
    // Puts text on the clipboard as CF_TEXT; false when the system refuses.
    bool SetClipboardText(const std::string& text);

  private:
    HWND window_;
    THtCursor cursor_ = hcArrow;
    bool framePending_ = false; // the vertical bar changed its look and waits for the next paint
};
