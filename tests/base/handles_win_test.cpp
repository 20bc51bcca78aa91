/*
 * Checks the scoped owners of Win32 handles, mostly by creating a handle with a plain API call,
 * letting its owner go and then querying the raw value to see that it was released. A move or
 * Release leaves the owner empty and passes on the duty to free the handle. TSelectObject and
 * TSavedDC work on a DC owned elsewhere and restore its state when their scope ends.
 */
#include "base/handles_win.h"

#include <gtest/gtest.h>

namespace {

TEST(Handles, OwnersReleaseOnceAndMoveOwnership) {
    HFONT raw = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    ASSERT_NE(raw, nullptr);
    {
        TScopedFont font(raw);
        TScopedFont moved(std::move(font));
        EXPECT_FALSE(font);
        EXPECT_EQ(moved.Get(), raw);
        EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_FONT));
    }
    EXPECT_EQ(GetObjectType(raw), 0u); // deleted when its owner went

    TScopedMemDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    TScopedBitmap bitmap(CreateCompatibleBitmap(dc.Get(), 4, 4));
    HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    {
        // GDI does not delete a bitmap that is still selected into a DC, so this scope has to end
        // before the bitmap's owner does.
        TSelectObject select(dc.Get(), bitmap.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), before);

    TScopedFile none(CreateFileA("Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    // CreateFileA fails with INVALID_HANDLE_VALUE rather than null, and the owner must count that
    // as empty.
    EXPECT_FALSE(none);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    TScopedKey owned(key);
    EXPECT_EQ(owned.Release(), key);
    EXPECT_FALSE(owned);
    RegCloseKey(key);

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    { TScopedGlobal owned(block); }
    EXPECT_EQ(GlobalFlags(block), static_cast<UINT>(GMEM_INVALID_HANDLE));

    HMENU menu = CreatePopupMenu();
    { TScopedMenu owned(menu); }
    EXPECT_FALSE(IsMenu(menu));
}

TEST(Handles, ASavedDCPutsItsStateBack) {
    TScopedMemDC dc(CreateCompatibleDC(nullptr));
    SetTextColor(dc.Get(), RGB(1, 2, 3));
    {
        TSavedDC saved(dc.Get());
        SetTextColor(dc.Get(), RGB(9, 9, 9));
    }
    EXPECT_EQ(GetTextColor(dc.Get()), RGB(1, 2, 3));
}

} // namespace
