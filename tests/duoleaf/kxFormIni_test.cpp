// The settings file: placement and values, round trips and defaults.
#include "duoleaf/app/kxFormIni.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace {
// A settings file, at first missing, in a folder of the test's own.
struct TempFile {
    TTempFolder folder;
    std::string path = (folder / "duoleaf_kxformini_test.ini").string();
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Text() const { return ReadAll(path); }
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

TEST(kxFormIni, StoredBoundsComeBackWholeOnTheirMonitor) {
    const TBounds screen{0, 0, 1280, 800};
    const TBounds right{1280, 0, 1920, 1080}; // a second monitor
    struct Case {
        const char* what;
        TBounds stored, area, want;
    } cases[] = {
        {"fits", {192, 121, 696, 480}, screen, {192, 121, 696, 480}},
        {"in the lower right corner", {1250, 780, 696, 480}, screen, {584, 320, 696, 480}},
        {"a sliver", {192, 121, 1, 1}, screen, {192, 121, 240, 200}},
        {"off the left and top", {-500, -300, 696, 480}, screen, {0, 0, 696, 480}},
        {"larger than the screen", {-10, 5, 3000, 2000}, screen, {0, 0, 1280, 800}},
        {"on the second monitor", {1300, 50, 696, 480}, right, {1300, 50, 696, 480}},
        {"past the second monitor", {3190, 1070, 696, 480}, right, {2504, 600, 696, 480}},
        {"a screen below the minimum", {10, 10, 696, 480}, {0, 0, 200, 150}, {0, 0, 240, 200}},
        {"far away", {2147483000, -2147483000, 696, 480}, screen, {584, 0, 696, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitOnMonitor(c.stored, c.area, 240, 200), c.want) << c.what;
}
