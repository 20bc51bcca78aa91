// Form placement through the settings file (see kxFormIni.h).
#include "duoleaf/app/kxFormIni.h"

#include <windows.h>

#include "duoleaf/forms/Forms.h"

void TkxFormIni::LoadFormPlacement(TForm& form) const {
    TFormPlacement now{false, form.Left(), form.Top(), form.Width(), form.Height()};
    TFormPlacement p = ReadPlacement(form.Name, now);
    // Bounds that would leave no window to see (a size below one pixel, or
    // a place on no monitor, as after a screen was removed) keep the
    // form's own.
    RECT r{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height};
    if (p.Width > 0 && p.Height > 0 && MonitorFromRect(&r, MONITOR_DEFAULTTONULL))
        form.SetBounds(p.Left, p.Top, p.Width, p.Height);
    if (p.Maximized) form.SetWindowState(wsMaximized);
}

void TkxFormIni::SaveFormPlacement(TForm& form) {
    WritePlacement(form.Name, {form.WindowState() == wsMaximized, form.Left(), form.Top(),
                               form.Width(), form.Height()});
}
