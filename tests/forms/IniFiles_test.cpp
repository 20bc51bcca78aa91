// INI reading rules, rewriting, Unicode files and what a failed write
// leaves.
#include "duoleaf/forms/IniFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "duoleaf/forms/IniFilesSystem.h"
#include "duoleaf/forms/SysUtils.h"
#include "tests/support/temp_folder.h"

namespace {
// A settings file in a folder of the test's own; no text: no file.
struct TempIni {
    TTempFolder folder;
    std::string path;
    explicit TempIni(const std::string& text, const char* name = "forms_ini_test.ini")
        : path((folder / name).string()) {
        if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    }
    std::string Text() const { return ReadAll(path); }
};

// Files a write left beside the file at path (its temporary files).
std::vector<std::string> LeftBeside(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
        if (std::string f = e.path().filename().string();
            f.size() > name.size() && f.compare(0, name.size(), name) == 0)
            found.push_back(f);
    return found;
}

std::string Utf16LE(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string Utf16BE(const std::u16string& text) {
    std::string out = "\xFE\xFF";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}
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

TEST(IniFiles, AFailedWriteKeepsTheOldFileAndLeavesNothing) {
    // A folder in the file's place: the new text cannot take its place.
    TTempFolder dir;
    const std::string folderIni = (dir / "forms_ini_dir.ini").string();
    dir.Write("forms_ini_dir.ini/inside", "mine");
    TIniFile ini(folderIni);
    EXPECT_THROW(ini.WriteString("S", "K", "v"), Exception);
    EXPECT_EQ(LeftBeside(folderIni), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_directory(folderIni));
    EXPECT_TRUE(std::filesystem::exists(dir / "forms_ini_dir.ini/inside"));

    // A good write leaves nothing beside the file either.
    TempIni f("[S]\r\nK=old\r\n");
    TIniFile good(f.path);
    good.WriteString("S", "K", "new");
    EXPECT_EQ(f.Text(), "[S]\r\nK=new\r\n");
    EXPECT_EQ(LeftBeside(f.path), std::vector<std::string>{});
}

TEST(IniFiles, OnlyTheWrittenLineChanges) {
    // Lone line ends, a last line without one, a section that appears
    // twice (only the first counts) and lines that are no key.
    TempIni f("[A]\nx=1\rjunk line\n\n[b]\r\ny=2\r\n[A]\r\nz=3\r\nlast=4");
    TIniFile ini(f.path);
    EXPECT_EQ(ini.ReadString("a", "x", "?"), "1");
    EXPECT_EQ(ini.ReadString("A", "z", "?"), "?"); // in the second [A]
    EXPECT_EQ(ini.ReadString("A", "junk line", "?"), "?");
    ini.WriteString("A", "x", "10");
    ini.WriteString("a", "new", "n");
    ini.WriteString("A", "last", "5"); // again goes into the first [A]
    ini.WriteString("C", "c", "c");
    EXPECT_EQ(f.Text(), "[A]\nx=10\rjunk line\nnew=n\r\nlast=5\r\n\n[b]\r\ny=2\r\n[A]\r\nz=3\r\n"
                        "last=4\r\n\r\n[C]\r\nc=c\r\n");
    EXPECT_EQ(ini.ReadString("A", "last", "?"), "5");
    EXPECT_EQ(ini.ReadString("c", "C", "?"), "c");
}

TEST(IniFiles, TwoObjectsOnOneFileAgree) {
    TempIni f("[S]\r\nK=1\r\n");
    TIniFile a(f.path), b(f.path);
    EXPECT_EQ(b.ReadString("S", "K", "?"), "1");
    a.WriteString("S", "K", "2");
    EXPECT_EQ(b.ReadString("S", "K", "?"), "2");
    b.WriteString("S", "L", "3");
    EXPECT_EQ(a.ReadString("S", "L", "?"), "3");
    // Another program rewrites the file: the next read sees it.
    std::ofstream(f.path, std::ios::binary | std::ios::trunc) << "[S]\r\nK=changed outside\r\n";
    EXPECT_EQ(a.ReadString("S", "K", "?"), "changed outside");
    EXPECT_EQ(b.ReadString("S", "L", "?"), "?");
    std::remove(f.path.c_str());
    EXPECT_EQ(a.ReadString("S", "K", "gone"), "gone");
    EXPECT_FALSE(b.SectionExists("S"));
}

// Files with a byte-order mark are Unicode text, read in the ANSI code
// page and written back in their own encoding; the lines not written keep
// every character, also those no code page has. (IniFiles_win_test.cpp
// checks the code page's text against the profile functions.)
TEST(IniFiles, UnicodeFilesStayUnicode) {
    const std::string zoe = Utf16ToAnsi(u"Zo\u00e9");
    const std::u16string text = u"[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Zo\u00e9\r\n"
                                u"Wide=\u4e2d\u6587 \U0001F600\r\n";
    const std::u16string after = u"[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Ann\r\n"
                                 u"Wide=\u4e2d\u6587 \U0001F600\r\nPageMode=1\r\n";
    struct Case {
        const char* name;
        std::string before, written;
    } cases[] = {
        {"utf-16le", Utf16LE(text), Utf16LE(after)},
        {"utf-16be", Utf16BE(text), Utf16BE(after)},
        {"utf-8",
         "\xEF\xBB\xBF[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Zo\xC3\xA9\r\n"
         "Wide=\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\r\n",
         "\xEF\xBB\xBF[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Ann\r\n"
         "Wide=\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\r\nPageMode=1\r\n"},
    };
    for (const auto& c : cases) {
        TempIni f(c.before);
        TIniFile ini(f.path);
        EXPECT_EQ(ini.ReadInteger("ebookf", "left", 0), 77) << c.name;
        EXPECT_EQ(ini.ReadString("Settings", "BookOwner", "?"), zoe) << c.name;
        ini.WriteString("Settings", "BookOwner", "Ann");
        ini.WriteBool("Settings", "PageMode", true);
        EXPECT_EQ(f.Text(), c.written) << c.name;
        EXPECT_EQ(ini.ReadString("Settings", "BookOwner", "?"), "Ann") << c.name;
    }
    // An odd last byte and a lone surrogate do not stop the reading.
    TempIni odd(Utf16LE(u"[S]\r\nK=\xD800x\r\nL=2\r\n") + "\x41");
    EXPECT_EQ(TIniFile(odd.path).ReadString("S", "K", "?"), Utf16ToAnsi(u"\uFFFDx"));
    EXPECT_EQ(TIniFile(odd.path).ReadInteger("S", "L", 0), 2);
}
