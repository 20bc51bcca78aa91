// The status bar with text panels (Win32 only).
#pragma once

#include <string>
#include <vector>

#include "duoleaf/forms/Controls_win.h"

class TStatusBar : public TWinControl {
  public:
    // A status bar with the given number of panels, aligned to the bottom.
    TStatusBar(TComponent* owner, TWinControl* parent, int panels);
    ~TStatusBar() override;

    int PanelCount() const { return static_cast<int>(texts_.size()); }
    const std::string& PanelText(int i) const { return texts_.at(static_cast<size_t>(i)); }
    // The panel's text; the bar shows it from its next paint (nothing is
    // painted here, and nothing at all for the text it has).
    void SetPanelText(int i, const std::string& text);
    int PanelWidth(int i) const { return widths_.at(static_cast<size_t>(i)); }
    void SetPanelWidth(int i, int width);

  private:
    void ApplyParts();
    // Gives the control panel i's text, its paint left for the next paint.
    void SetText(size_t i);
    static LRESULT CALLBACK DeferPaints(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                        DWORD_PTR self);
    bool settingText_ = false;
    std::vector<std::string> texts_;
    std::vector<int> widths_;
};
