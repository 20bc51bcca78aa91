// Settings round trips in the registry of the test's own wine prefix.
#include <windows.h>

#include "reader/app/regstuff.h"

#include <gtest/gtest.h>

#include "base/handles_win.h"

namespace {

// Removes the test's keys before and after each test.
class RegstuffStore : public ::testing::Test {
  protected:
    void SetUp() override { Wipe(); }
    void TearDown() override { Wipe(); }
    static void Wipe() { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Pagorix\\RegstuffTest"); }
};

std::string RawValue(const char* Key, const char* Name) {
    char Buf[256] = {};
    DWORD Size = sizeof Buf;
    DWORD Type = 0;
    HKEY Opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, KEY_QUERY_VALUE, &Opened) != ERROR_SUCCESS)
        return "<no key>";
    const TScopedKey K(Opened);
    LONG R = RegQueryValueExA(K.Get(), Name, nullptr, &Type, reinterpret_cast<BYTE*>(Buf), &Size);
    if (R != ERROR_SUCCESS) return "<no value>";
    EXPECT_EQ(Type, static_cast<DWORD>(REG_SZ));
    return std::string(Buf, Size);
}

} // namespace

TEST_F(RegstuffStore, MissingValuesReadEmpty) {
    EXPECT_EQ(ReadSetting("RegstuffTest\\Never", "LastViewedPage"), "");
    WriteSetting("RegstuffTest\\Some", "Other", "1");
    EXPECT_EQ(ReadSetting("RegstuffTest\\Some", "LastViewedPage"), "");
}

TEST_F(RegstuffStore, RoundTripsAndStoresTerminatedText) {
    const char* Values[] = {"12", "", "True", "true", "0", "a b\\c"};
    for (const char* V : Values) {
        WriteSetting("RegstuffTest\\Books\\T\\E", "LastViewedPage", V);
        EXPECT_EQ(ReadSetting("RegstuffTest\\Books\\T\\E", "LastViewedPage"), V);
    }
    WriteSetting("RegstuffTest\\Books\\T\\E", "LastViewedPage", "12");
    EXPECT_EQ(RawValue("Software\\Pagorix\\RegstuffTest\\Books\\T\\E", "LastViewedPage"),
              std::string("12\0", 3));
}

TEST_F(RegstuffStore, PathsAndNamesAreCleaned) {
    // The path's backslash makes a deeper key; the colon and comma become spaces.
    WriteSetting("RegstuffTest\\Books\\Book: Part 1\\First, ed", "Last:Page", "7");
    EXPECT_EQ(
        RawValue("Software\\Pagorix\\RegstuffTest\\Books\\Book Part 1\\First ed", "Last Page"),
        std::string("7\0", 2));
    EXPECT_EQ(ReadSetting("RegstuffTest\\Books\\Book  Part 1\\First ed", "Last Page"), "7");
    // A slash stays a slash inside one key name.
    WriteSetting("RegstuffTest\\a/b", "V", "s");
    EXPECT_EQ(RawValue("Software\\Pagorix\\RegstuffTest\\a/b", "V"), std::string("s\0", 2));
    // Both spellings of the base key are one key.
    EXPECT_EQ(RawValue("SOFTWARE\\PAGORIX\\REGSTUFFTEST\\A/B", "V"), std::string("s\0", 2));
}

TEST_F(RegstuffStore, OversizedValueReadsEmpty) {
    const std::string Big(16384, 'x'); // with its zero one byte over the buffer
    WriteSetting("RegstuffTest\\Big", "V", Big);
    EXPECT_EQ(ReadSetting("RegstuffTest\\Big", "V"), "");
    const std::string Fits(16383, 'y');
    WriteSetting("RegstuffTest\\Big", "V", Fits);
    EXPECT_EQ(ReadSetting("RegstuffTest\\Big", "V"), Fits);
}
