// The settings file: placement and values, round trips and defaults.
#include "duoleaf/app/kxFormIni.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
struct TempFile {
    std::string path = "duoleaf_kxformini_test.ini";
    TempFile() { std::remove(path.c_str()); }
    ~TempFile() { std::remove(path.c_str()); }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Text() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};
const TFormPlacement kDesign{false, 192, 121, 696, 480};
} // namespace

TEST(kxFormIni, DefaultsWithoutFile) {
    TempFile f;
    TkxFormIni ini(nullptr, f.path);
    TFormPlacement p = ini.ReadPlacement("EbookF", kDesign);
    EXPECT_FALSE(p.Maximized);
    EXPECT_EQ(p.Left, 192);
    EXPECT_EQ(p.Top, 121);
    EXPECT_EQ(p.Width, 696);
    EXPECT_EQ(p.Height, 480);
    bool single = false;
    std::string owner = "Quen Haldor";
    ini.ReadBoolValue("Settings", "PageMode", single);
    ini.ReadStringValue("Settings", "BookOwner", owner);
    EXPECT_FALSE(single);
    EXPECT_EQ(owner, "Quen Haldor");
}

TEST(kxFormIni, RoundTripAndMaximized) {
    TempFile f;
    TkxFormIni ini(nullptr, f.path);
    ini.WritePlacement("EbookF", {false, 10, 20, 800, 600});
    ini.WriteBoolValue("Settings", "PageMode", true);
    ini.WriteStringValue("Settings", "BookOwner", "Ann");
    EXPECT_EQ(f.Text(),
              "[EbookF]\r\nState=0\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=600\r\n\r\n"
              "[Settings]\r\nPageMode=1\r\nBookOwner=Ann\r\n");
    // Maximized at exit: only the state changes, the bounds stay.
    ini.WritePlacement("EbookF", {true, 0, 0, 1280, 800});
    TFormPlacement p = ini.ReadPlacement("EbookF", kDesign);
    EXPECT_TRUE(p.Maximized);
    EXPECT_EQ(p.Width, 800); // the bounds to restore to are the saved ones
    ini.WriteBoolValue("EbookF", "State", false);
    p = ini.ReadPlacement("EbookF", kDesign);
    EXPECT_EQ(p.Left, 10);
    EXPECT_EQ(p.Height, 600);
    bool single = false;
    ini.ReadBoolValue("Settings", "PageMode", single);
    EXPECT_TRUE(single);
}

TEST(kxFormIni, UnparsableValuesKeepDefaults) {
    TempFile f;
    f.Write(
        "[EbookF]\nState=no\nLeft=0x40\nTop=abc\nWidth=\n[Settings]\nPageMode=-2\nBookOwner=\n");
    TkxFormIni ini(nullptr, f.path);
    TFormPlacement p = ini.ReadPlacement("EbookF", kDesign);
    EXPECT_FALSE(p.Maximized);
    EXPECT_EQ(p.Left, 64);
    EXPECT_EQ(p.Top, 121);
    EXPECT_EQ(p.Width, 696);
    bool single = false;
    ini.ReadBoolValue("Settings", "PageMode", single);
    EXPECT_TRUE(single); // any non-zero number
    std::string owner = "Quen Haldor";
    ini.ReadStringValue("Settings", "BookOwner", owner);
    EXPECT_EQ(owner, ""); // present and empty is a value
}
