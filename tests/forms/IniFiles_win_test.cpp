// Our INI files against the Windows profile functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "duoleaf/forms/IniFiles.h"

namespace {
std::string FullPath(const char* name) {
    char buf[MAX_PATH];
    GetFullPathNameA(name, MAX_PATH, buf, nullptr);
    return buf;
}
std::string ProfileString(const std::string& file, const char* section, const char* key) {
    char buf[4096];
    DWORD n = GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file.c_str());
    return std::string(buf, n);
}
} // namespace

TEST(IniFilesWin, WindowsReadsWhatWeWrite) {
    std::string path = FullPath("forms_ini_win_a.ini");
    DeleteFileA(path.c_str());
    TIniFile ini(path);
    ini.WriteInteger("EbookF", "Left", 192);
    ini.WriteBool("EbookF", "State", true);
    ini.WriteString("Settings", "BookOwner", "Quen Haldor");
    ini.WriteInteger("EbookF", "Left", -5);
    EXPECT_EQ(ProfileString(path, "EbookF", "Left"), "-5");
    EXPECT_EQ(ProfileString(path, "EbookF", "State"), "1");
    EXPECT_EQ(ProfileString(path, "settings", "bookowner"), "Quen Haldor");
    EXPECT_EQ(GetPrivateProfileIntA("EbookF", "Left", 0, path.c_str()), -5);
    DeleteFileA(path.c_str());
}

TEST(IniFilesWin, WeReadWhatWindowsWrites) {
    std::string path = FullPath("forms_ini_win_b.ini");
    DeleteFileA(path.c_str());
    WritePrivateProfileStringA("EbookF", "Width", "0x2B8", path.c_str());
    WritePrivateProfileStringA("EbookF", "State", "2", path.c_str());
    WritePrivateProfileStringA("Settings", "BookOwner", "\"  spaced  \"", path.c_str());
    WritePrivateProfileStringA("Settings", "PageMode", "yes", path.c_str());
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("EbookF", "Width", 0), 696);
    EXPECT_TRUE(ini.ReadBool("EbookF", "State", false));
    EXPECT_FALSE(ini.ReadBool("Settings", "PageMode", false));
    // Both sides strip the quotes and keep the blanks inside them.
    EXPECT_EQ(ini.ReadString("Settings", "BookOwner", ""),
              ProfileString(path, "Settings", "BookOwner"));
    EXPECT_EQ(ini.ReadString("Settings", "BookOwner", ""), "  spaced  ");
    DeleteFileA(path.c_str());
}
