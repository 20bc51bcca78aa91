// help, the window half: THelpWin, the box as a borderless window of the
// canvas's size that shows the canvas MessageSurface (the box's layout and
// drawing are in help.h).
//
// An information box has no buttons and no loop of its own: its creator
// lets it handle messages and frees it. A message box is modal: MessageBox
// runs the box's loop until a button is clicked, a key chooses one, or the
// box loses activation. Only one message box is open at a time; a request
// while one is open shows nothing and returns -1. Because the box's loop
// serves every window of the thread, the main window keeps working.
#pragma once

#include <windows.h>
#undef MessageBox // ours, not the system's

#include <cstdint>
#include <string>
#include <vector>

#include "reader/window/StdWin_win.h"
#include "reader/window/help.h"

namespace pagorix {

class THelpWin : public TWin {
  public:
    // LastIndex: index of the last button, -1 for none; Captions[0] is the
    // rightmost button. A LastIndex outside -1 .. Captions.size() - 1 is
    // brought into that range. Create (NewWin) shows the box at once.
    THelpWin(std::string Text, std::int32_t LastIndex, std::vector<std::string> Captions,
             std::string Caption);

    void Create() override;
    void BeforeDestroy() override;
    void Paint() override;
    void MouseMove(std::int32_t X, std::int32_t Y) override;
    void MouseButton(bool Down, std::int32_t Button, std::int32_t X, std::int32_t Y) override;
    void KeyEvent(bool Down, std::int32_t KeyCode) override;
    const TMessageTable& MessageTable() const override;

    // Draws the whole box into the canvas (DrawBox).
    void Redraw();

    std::string Message;
    std::vector<TBoxButton> Buttons;
    std::int32_t HoverButton = -1;
    std::int32_t ChosenButton = 0;
    HFONT SavedFont = nullptr;

  private:
    void WmActivate(TMessage& M);
    std::int32_t LastIndex;
    std::vector<std::string> Captions;
    std::string Caption;
};

// Transparent text background, white text and a bold copy of the default
// font on the canvas. Called once before the first box.
void PrepareBoxCanvas();

// A box without buttons, shown at once and left running; the caller lets
// it handle its messages, then terminates and frees it.
TWinPtr<THelpWin> ShowInfoBox(const std::string& Text, const std::string& Caption);

// A modal box with one button per caption. Returns the chosen button's
// index, -1 when Enter or Escape matched no caption, and -1 without showing
// anything when a message box is open already. The window that was active
// before is made active again.
std::int32_t MessageBox(const std::string& Text, const std::string& Caption,
                        const std::vector<std::string>& Captions);

// The message box now open, or nullptr (for tests and the main window).
THelpWin* OpenMessageBox();

} // namespace pagorix
