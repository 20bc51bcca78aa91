// Form placement through the settings file (see kxFormIni.h).
#include "duoleaf/app/kxFormIni.h"

#include "duoleaf/forms/Forms.h"

void TkxFormIni::LoadFormPlacement(TForm& form) const {
    TFormPlacement now{false, form.Left(), form.Top(), form.Width(), form.Height()};
    TFormPlacement p = ReadPlacement(form.Name, now);
    form.SetBounds(p.Left, p.Top, p.Width, p.Height);
    if (p.Maximized) form.SetWindowState(wsMaximized);
}

void TkxFormIni::SaveFormPlacement(TForm& form) {
    WritePlacement(form.Name, {form.WindowState() == wsMaximized, form.Left(), form.Top(),
                               form.Width(), form.Height()});
}
