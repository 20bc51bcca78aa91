// Keyboard shortcuts of menu items: a virtual-key code with shift-state
// bits, and the text shown beside a menu caption ("Shift+F2").
#pragma once

#include <cstdint>
#include <string>

using TShortCut = uint16_t;

enum : uint16_t { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
// Windows virtual-key codes of the keys our menus use.
enum : uint16_t {
    vkF1 = 0x70,
    vkF2,
    vkF3,
    vkF4,
    vkF5,
    vkF6,
    vkF7,
    vkF8,
    vkF9,
    vkF10,
    vkF11,
    vkF12
};

constexpr TShortCut ShortCut(uint16_t key, uint16_t shift = 0) {
    return static_cast<TShortCut>(key | shift);
}

// "Shift+F2", "Ctrl+Alt+C", "F4"; "" for scNone.
std::string ShortCutToText(TShortCut sc);

// The menu text of an item: caption and, after a tab, its shortcut.
std::string MenuItemText(const std::string& caption, TShortCut sc);

// The character after the first single '&' in lower case ('&&' stands for
// '&' itself), or 0 when the caption has no accelerator.
char AcceleratorOf(const std::string& caption);
