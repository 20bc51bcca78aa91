// Shortcut and menu item texts, accelerators.
#include "duoleaf/forms/ShortCuts.h"

#include <gtest/gtest.h>

// Checks the texts built for shortcuts and menu items: modifiers come before the key, and an item
// without a shortcut gets neither a tab nor any text after it.
TEST(ShortCuts, Texts) {
    EXPECT_EQ(ShortCutToText(ShortCut(vkF2, scShift)), "Shift+F2");
    EXPECT_EQ(ShortCutToText(ShortCut(vkF4)), "F4");
    EXPECT_EQ(ShortCutToText(ShortCut('C', scCtrl | scAlt)), "Ctrl+Alt+C");
    EXPECT_EQ(ShortCutToText(scNone), "");
    EXPECT_EQ(MenuItemText("&First", ShortCut(vkF2, scShift)), "&First\tShift+F2");
    EXPECT_EQ(MenuItemText("&Owner...", scNone), "&Owner...");
    EXPECT_EQ(AcceleratorOf("P&revious"), 'r');
    // A doubled && is a literal ampersand and marks nothing, so the single & before Q decides.
    EXPECT_EQ(AcceleratorOf("Save && &Quit"), 'q');
    EXPECT_EQ(AcceleratorOf("-"), 0);
}
