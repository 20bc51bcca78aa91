// Menus over Win32 (see Menus_win.h).
#include "duoleaf/forms/Menus_win.h"

#include "base/handles_win.h"
#include "duoleaf/forms/Forms_win.h"

namespace {
// Menus are held in a TScopedMenu until a window or a parent menu takes them.

UINT NextCommand() {
    // One counter serves the items of all menus, so an id names one item. Starting at 100 keeps
    // clear of 0, which TrackPopupMenu returns when nothing is chosen.
    static UINT next = 100;
    return next++;
}
} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NextCommand()) {}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetChecked(bool on) {
    checked_ = on;
    // Without a built menu only the flag changes, and AppendTo applies it at the next build. The
    // root handle is enough for nested items, since a search by command also covers submenus.
    if (root_) CheckMenuItem(root_, command_, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

TMenuItem* TMenuItem::Add(TMenuItem* child) {
    // The child must come from new and be added once, as the unique_ptr deletes it.
    items_.emplace_back(child);
    return child;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TMenuItem* TMenuItem::FindCommand(UINT command) {
    if (command_ == command) return this;
    for (auto& i : items_)
        if (TMenuItem* f = i->FindCommand(command)) return f;
    return nullptr;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc) {
    // Without the scNone test, a lookup for no shortcut would return the first item that has none.
    if (sc != scNone && ShortCut == sc && Caption != "-") return this;
    for (auto& i : items_)
        if (TMenuItem* f = i->FindShortCut(sc)) return f;
    return nullptr;
}

void TMenuItem::AppendTo(HMENU menu, HMENU root) {
    for (auto& i : items_) {
        // Nested items get the top menu's handle, not that of their own submenu.
        i->root_ = root;
        if (i->Caption == "-") {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else if (i->Count() > 0) {
            // The submenu is filled before it is attached; if attaching fails, the scoped handle
            // destroys it.
            TScopedMenu sub(CreatePopupMenu());
            i->AppendTo(sub.Get(), root);
            if (AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub.Get()),
                            i->Caption.c_str()))
                sub.Release(); // the parent menu owns it now
        } else {
            std::string text = MenuItemText(i->Caption, i->ShortCut);
            AppendMenuA(menu, MF_STRING | (i->checked_ ? MF_CHECKED : 0), i->command_,
                        text.c_str());
        }
    }
}

void TMenuItem::ForgetRoot() {
    root_ = nullptr;
    for (auto& i : items_)
        i->ForgetRoot();
}

TMainMenu::~TMainMenu() {
    if (!handle_) return;
    // The window may have been given another menu since; that one is left in place.
    if (attachedTo_ && IsWindow(attachedTo_) && GetMenu(attachedTo_) == handle_)
        SetMenu(attachedTo_, nullptr);
    Items.ForgetRoot();
    DestroyMenu(handle_);
}

void TMainMenu::AttachTo(HWND form) {
    attachedTo_ = form;
    SetMenu(form, Handle());
}

HMENU TMainMenu::Handle() {
    if (!handle_) {
        handle_ = CreateMenu();
        // The tree is read once, so items added after the first call do not appear in the bar.
        Items.AppendTo(handle_, handle_);
    }
    return handle_;
}

void TPopupMenu::Popup(int x, int y) {
    TScopedMenu menu(CreatePopupMenu());
    Items.AppendTo(menu.Get(), menu.Get());
    TForm* f = Application ? Application->MainForm() : nullptr;
    HWND owner = f ? f->Handle() : nullptr;
    // TPM_RETURNCMD makes the call wait and return the chosen id, so the click is run from here.
    UINT cmd = TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    // Check marks set while the menu is gone must not touch a dead handle.
    Items.ForgetRoot();
    menu.Reset();
    // The click comes last, when the native menu is gone and no item refers to it.
    if (cmd)
        if (TMenuItem* item = Items.FindCommand(cmd)) item->Click();
}
