// Our INI files against the Windows profile functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "duoleaf/forms/IniFiles.h"
#include "duoleaf/forms/SysUtils.h"
#include "tests/support/temp_folder.h"

namespace {
std::string ProfileString(const std::string& file, const char* section, const char* key) {
    char buf[4096];
    DWORD n = GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file.c_str());
    return std::string(buf, n);
}
std::wstring ProfileStringW(const std::string& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buf[4096];
    std::wstring path(file.begin(), file.end());
    DWORD n = GetPrivateProfileStringW(section, key, L"<none>", buf, 4096, path.c_str());
    return std::wstring(buf, n);
}
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}
// True when no file in the folder has a name that starts with the file's
// name and goes on (a temporary file of a write).
bool NothingBeside(const std::string& path) {
    std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    std::string name = path.substr(folder.size());
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return true;
    bool none = true;
    do {
        std::string f = d.cFileName;
        if (f.size() > name.size() && _strnicmp(f.c_str(), name.c_str(), name.size()) == 0)
            none = false;
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return none;
}
} // namespace

TEST(IniFilesWin, WindowsReadsWhatWeWrite) {
    TTempFolder dir;
    std::string path = (dir / "forms_ini_win_a.ini").string();
    TIniFile ini(path);
    ini.WriteInteger("EbookF", "Left", 192);
    ini.WriteBool("EbookF", "State", true);
    ini.WriteString("Settings", "BookOwner", "Quen Haldor");
    ini.WriteInteger("EbookF", "Left", -5);
    EXPECT_EQ(ProfileString(path, "EbookF", "Left"), "-5");
    EXPECT_EQ(ProfileString(path, "EbookF", "State"), "1");
    EXPECT_EQ(ProfileString(path, "settings", "bookowner"), "Quen Haldor");
    EXPECT_EQ(GetPrivateProfileIntA("EbookF", "Left", 0, path.c_str()), -5);
}

TEST(IniFilesWin, WeReadWhatWindowsWrites) {
    TTempFolder dir;
    std::string path = (dir / "forms_ini_win_b.ini").string();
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
}

// Unicode settings files (a byte-order mark, UTF-16 in either order or
// UTF-8) read as the profile functions read them, in the ANSI code page
// (characters it lacks as they give them); after our writes they still
// read the file as before, every other line included.
TEST(IniFilesWin, UnicodeFilesReadAndStayAsWindowsReadsThem) {
    const std::wstring text =
        L"[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Zo\u00e9 \u0141\u00f3d\u017a\r\n"
        L"Wide=\u4e2d\u6587\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf-16le", Utf16(text, false)},
        {"utf-16be", Utf16(text, true)},
        {"utf-8", "\xEF\xBB\xBF[EbookF]\r\nLeft=77\r\n[Settings]\r\nBookOwner=Zo\xC3\xA9 "
                  "\xC5\x81\xC3\xB3"
                  "d\xC5\xBA\r\nWide=\xE4\xB8\xAD\xE6\x96\x87\r\n"},
    };
    TTempFolder dir;
    std::string path = (dir / "forms_ini_win_u.ini").string();
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        TIniFile ini(path);
        for (const char* key : {"BookOwner", "Wide"})
            EXPECT_EQ(ini.ReadString("Settings", key, "?"), ProfileString(path, "Settings", key))
                << c.name << " " << key;
        EXPECT_EQ(ini.ReadInteger("EbookF", "Left", 0), 77) << c.name;
        // In the western code page, as wine and most systems have it.
        if (GetACP() == 1252) {
            EXPECT_EQ(ini.ReadString("settings", "BookOwner", ""), "Zo\xE9 L\xF3"
                                                                   "dz")
                << c.name;
        }

        ini.WriteString("Settings", "BookOwner", GetACP() == 1252 ? "Ann \xE9" : "Ann e");
        ini.WriteInteger("EbookF", "Top", 5);
        EXPECT_EQ(ProfileString(path, "Settings", "BookOwner"),
                  GetACP() == 1252 ? "Ann \xE9" : "Ann e")
            << c.name;
        EXPECT_EQ(ProfileStringW(path, L"Settings", L"BookOwner"),
                  GetACP() == 1252 ? L"Ann \u00e9" : L"Ann e")
            << c.name;
        EXPECT_EQ(ProfileStringW(path, L"Settings", L"Wide"), L"\u4e2d\u6587") << c.name;
        EXPECT_EQ(GetPrivateProfileIntA("EbookF", "Top", 0, path.c_str()), 5) << c.name;
        EXPECT_EQ(GetPrivateProfileIntA("EbookF", "Left", 0, path.c_str()), 77) << c.name;
        EXPECT_EQ(ReadAll(path).substr(0, 2), c.bytes.substr(0, 2)) << c.name;
    }
}

// A settings file that another program holds open (without letting it be
// replaced) cannot be written: the error says so, the file keeps what it
// had and no temporary file is left.
TEST(IniFilesWin, AFileHeldOpenKeepsItsContents) {
    TTempFolder dir;
    std::string path = (dir / "forms_ini_win_held.ini").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\r\nK=old\r\n";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    TIniFile ini(path);
    try {
        ini.WriteString("S", "K", "new");
        ADD_FAILURE() << "the write went through";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    CloseHandle(h);
    EXPECT_EQ(ReadAll(path), "[S]\r\nK=old\r\n");
    EXPECT_TRUE(NothingBeside(path));
    EXPECT_EQ(ini.ReadString("S", "K", "?"), "old");
    ini.WriteString("S", "K", "new");
    EXPECT_EQ(ProfileString(path, "S", "K"), "new");
    EXPECT_TRUE(NothingBeside(path));
}
