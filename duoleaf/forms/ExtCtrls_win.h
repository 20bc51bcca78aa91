// A plain panel: a flat container for other controls (Win32 only).
#pragma once

#include "duoleaf/forms/Controls_win.h"

class TPanel : public TWinControl {
  public:
    TPanel(TComponent* owner, TWinControl* parent);
};
