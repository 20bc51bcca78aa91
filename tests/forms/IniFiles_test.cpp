// INI reading rules and rewriting.
#include "duoleaf/forms/IniFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "duoleaf/forms/SysUtils.h"

namespace {
struct TempIni {
    std::string path;
    explicit TempIni(const std::string& text, const char* name = "forms_ini_test.ini")
        : path(name) {
        std::remove(path.c_str());
        if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    }
    ~TempIni() { std::remove(path.c_str()); }
    std::string Text() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};
} // namespace

TEST(IniFiles, ReadingRules) {
    TempIni f("[EbookF]\r\nLeft=10\r\nTop= 0x20 \r\nWidth=wide\r\nHeight=\r\nState=7\r\n"
              "[Settings]\nPageMode=0\nBookOwner=  \"Quoted Name\"  \nFlag=true\nneg=-3\n");
    TIniFile ini(f.path);
    struct IntCase {
        const char* section;
        const char* key;
        int def;
        int want;
    } ints[] = {
        {"EbookF", "Left", 192, 10},    {"EbookF", "Top", 121, 32}, {"EbookF", "Width", 696, 696},
        {"EbookF", "Height", 480, 480}, {"ebookf", "LEFT", 1, 10},  {"EbookF", "Missing", 5, 5},
        {"Nowhere", "Left", 6, 6},      {"Settings", "neg", 0, -3},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.want) << c.key;
    struct BoolCase {
        const char* key;
        bool def;
        bool want;
    } bools[] = {
        {"State", false, true},                          // any non-zero number
        {"PageMode", true, false}, {"Flag", true, true}, // not a number: the default
        {"Flag", false, false},    {"Missing", true, true},
    };
    for (const auto& c : bools) {
        const char* section = std::string(c.key) == "State" ? "EbookF" : "Settings";
        EXPECT_EQ(ini.ReadBool(section, c.key, c.def), c.want) << c.key << " def " << c.def;
    }
    EXPECT_EQ(ini.ReadString("Settings", "BookOwner", "x"), "Quoted Name");
    EXPECT_EQ(ini.ReadString("EbookF", "Height", "x"), ""); // present but empty
    EXPECT_EQ(ini.ReadString("Settings", "Nope", "Quen Haldor"), "Quen Haldor");
}

TEST(IniFiles, MissingFileGivesDefaults) {
    TempIni f("");
    TIniFile ini(f.path);
    EXPECT_EQ(ini.ReadInteger("EbookF", "Left", 192), 192);
    EXPECT_TRUE(ini.ReadBool("Settings", "PageMode", true));
    EXPECT_FALSE(ini.SectionExists("EbookF"));
}

TEST(IniFiles, LongStringsAreCut) {
    std::string value(3000, 'a');
    value[2046] = 'z';
    TempIni f("[S]\r\nK=" + value + "\r\n");
    std::string got = TIniFile(f.path).ReadString("S", "K", "");
    EXPECT_EQ(got.size(), 2047u);
    EXPECT_EQ(got.back(), 'z');
}

TEST(IniFiles, WritesKeepOtherLines) {
    TempIni f("; comment\r\n[EbookF]\r\nLeft=1\r\n\r\n[Other]\r\nA=b\r\n");
    TIniFile ini(f.path);
    ini.WriteInteger("EbookF", "Left", 250);
    ini.WriteInteger("ebookf", "Top", -4);
    ini.WriteBool("Settings", "PageMode", true);
    ini.WriteString("Settings", "BookOwner", "Ann");
    EXPECT_EQ(f.Text(), "; comment\r\n[EbookF]\r\nLeft=250\r\nTop=-4\r\n\r\n[Other]\r\nA=b\r\n\r\n"
                        "[Settings]\r\nPageMode=1\r\nBookOwner=Ann\r\n");
    EXPECT_EQ(ini.ReadInteger("EbookF", "Top", 0), -4);
    EXPECT_TRUE(ini.ReadBool("Settings", "PageMode", false));
}

TEST(IniFiles, CreatesFileAndReportsUnwritablePath) {
    TempIni f("");
    TIniFile ini(f.path);
    ini.WriteBool("EbookF", "State", false);
    EXPECT_EQ(f.Text(), "[EbookF]\r\nState=0\r\n");

    TIniFile bad("no-such-folder-here/x.ini");
    try {
        bad.WriteString("S", "K", "v");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to write to no-such-folder-here/x.ini");
    }
}
