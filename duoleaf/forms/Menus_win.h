// Main menus and popup menus (Win32 only).
//
// Items form a tree; a main menu turns its tree into a menu bar when a
// form takes it, a popup menu builds its menu each time it pops up. Every
// item has a command id of its own by which the form finds it again.
// Shortcuts are not handled by the system's accelerator tables: the
// message loop asks the form (TForm::IsShortCut), which searches its
// main menu.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "duoleaf/forms/Controls_win.h"
#include "duoleaf/forms/ShortCuts.h"

class TMenuItem : public TComponent {
  public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::string Caption; // "-" makes a separator
    TShortCut ShortCut = scNone;
    TNotifyEvent OnClick;

    bool Checked() const { return checked_; }
    void SetChecked(bool on);

    // The item takes ownership of child.
    TMenuItem* Add(TMenuItem* child);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }

    UINT Command() const { return command_; }
    // Runs OnClick (when assigned).
    void Click();

    // The item below this one (itself included) with the command id or the
    // shortcut, or null.
    TMenuItem* FindCommand(UINT command);
    TMenuItem* FindShortCut(TShortCut sc);

    // Appends the children to a menu handle; remembers root for check marks.
    void AppendTo(HMENU menu, HMENU root);
    void ForgetRoot();

  private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
    UINT command_;
    bool checked_ = false;
    HMENU root_ = nullptr;
};

class TMainMenu : public TComponent {
  public:
    explicit TMainMenu(TComponent* owner) : TComponent(owner), Items(this) {}
    ~TMainMenu() override;
    TMenuItem Items; // its children are the menu bar's menus
    // The menu bar, built on first use; owned by this object.
    HMENU Handle();
    // Makes the menu bar the window's (TForm::SetMenu calls this).
    void AttachTo(HWND form);

  private:
    HMENU handle_ = nullptr;
    HWND attachedTo_ = nullptr;
};

class TPopupMenu : public TComponent {
  public:
    explicit TPopupMenu(TComponent* owner) : TComponent(owner), Items(this) {}
    TMenuItem Items;
    // Shows the menu at a screen point and runs the chosen item's click.
    void Popup(int x, int y);
};
