// Form placement through the settings file (see kxFormIni.h).
#include "duoleaf/app/kxFormIni.h"

#include <windows.h>

#include <climits>

#include "duoleaf/forms/Forms_win.h"

void TkxFormIni::LoadFormPlacement(TForm& form) const {
    TFormPlacement now{false, form.Left(), form.Top(), form.Width(), form.Height()};
    TFormPlacement p = ReadPlacement(form.Name, now);
    // Bounds that would leave no window to see (a size below one pixel, or
    // a place on no monitor, as after a screen was removed) keep the
    // form's own. Others are fitted to their monitor: a window stored in
    // a corner or as a sliver comes back whole and usable.
    HMONITOR monitor = nullptr;
    if (p.Width > 0 && p.Height > 0 && p.Left <= LONG_MAX - p.Width &&
        p.Top <= LONG_MAX - p.Height) {
        RECT r{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height};
        monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
    }
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (monitor && GetMonitorInfoA(monitor, &mi)) {
        const RECT& w = mi.rcWork;
        TBounds b = FitOnMonitor({p.Left, p.Top, p.Width, p.Height},
                                 {w.left, w.top, w.right - w.left, w.bottom - w.top},
                                 form.Constraints.MinWidth, form.Constraints.MinHeight);
        form.SetBounds(b.Left, b.Top, b.Width, b.Height);
    }
    if (p.Maximized) form.SetWindowState(wsMaximized);
}

void TkxFormIni::SaveFormPlacement(TForm& form) {
    WritePlacement(form.Name, {form.WindowState() == wsMaximized, form.Left(), form.Top(),
                               form.Width(), form.Height()});
}
