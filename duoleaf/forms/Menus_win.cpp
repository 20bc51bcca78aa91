// Menus over Win32 (see Menus.h).
#include "duoleaf/forms/Menus.h"

#include "duoleaf/forms/Forms.h"

namespace {
UINT NextCommand() {
    static UINT next = 100;
    return next++;
}
} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NextCommand()) {}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetChecked(bool on) {
    checked_ = on;
    if (root_) CheckMenuItem(root_, command_, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

TMenuItem* TMenuItem::Add(TMenuItem* child) {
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
    if (sc != scNone && ShortCut == sc && Caption != "-") return this;
    for (auto& i : items_)
        if (TMenuItem* f = i->FindShortCut(sc)) return f;
    return nullptr;
}

void TMenuItem::AppendTo(HMENU menu, HMENU root) {
    for (auto& i : items_) {
        i->root_ = root;
        if (i->Caption == "-") {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else if (i->Count() > 0) {
            HMENU sub = CreatePopupMenu();
            i->AppendTo(sub, root);
            AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub),
                        i->Caption.c_str());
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
        Items.AppendTo(handle_, handle_);
    }
    return handle_;
}

void TPopupMenu::Popup(int x, int y) {
    HMENU menu = CreatePopupMenu();
    Items.AppendTo(menu, menu);
    TForm* f = Application ? Application->MainForm() : nullptr;
    HWND owner = f ? f->Handle() : nullptr;
    UINT cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    // Check marks set while the menu is gone must not touch a dead handle.
    Items.ForgetRoot();
    DestroyMenu(menu);
    if (cmd)
        if (TMenuItem* item = Items.FindCommand(cmd)) item->Click();
}
