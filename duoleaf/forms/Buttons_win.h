// Flat speed buttons with a small picture and a hint (Win32 only).
//
// The button shows no frame until the mouse is over it, then a raised
// edge, and a sunken one while it is held; the click fires when the button
// is released over it. The picture is given as rows of characters, one per
// pixel, so the program's pictures are readable in its source:
//   '.' none   '#' black   'w' white   'g' grey   's' silver
//   'b' navy   'B' blue    'r' maroon  'y' yellow 'G' green
#pragma once

#include <string>
#include <vector>

#include "duoleaf/forms/Controls_win.h"

class TSpeedButton : public TWinControl {
  public:
    TSpeedButton(TComponent* owner, TWinControl* parent);

    void SetGlyph(std::vector<std::string> rows);
    const std::vector<std::string>& Glyph() const { return glyph_; }
    // Sets the hint and registers it with the form's tooltip window.
    void SetHint(const std::string& hint);

    TNotifyEvent OnClick;
    void Click();

  protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    void Paint(HDC dc);
    std::vector<std::string> glyph_;
    bool hot_ = false, down_ = false;
};
