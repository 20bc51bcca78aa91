// The panel (see ExtCtrls_win.h): our control class, painted in the face colour.
#include "duoleaf/forms/ExtCtrls_win.h"

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    HWND h = CreateWindowExA(0, ControlClassName(), "",
                             WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 100,
                             30, parent->Handle(), nullptr, GetModuleHandleA(nullptr), this);
    AttachHandle(h);
}
