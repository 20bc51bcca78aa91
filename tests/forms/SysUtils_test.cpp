// File-name parts, case changes and number parsing.
#include "duoleaf/forms/SysUtils.h"

#include "base/ascii.h"

#include <gtest/gtest.h>

// Table-driven checks of splitting and rewriting file names, ASCII case mapping and integer
// parsing. A backslash or a colon ends the folder part, which keeps that separator, so folder and
// name joined give back the path. The extension starts at the last dot of the name and includes
// it.
TEST(SysUtils, FileNameParts) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
    } cases[] = {
        {"c:\\books\\a.htm", "a.htm", "c:\\books\\", ".htm"},
        {"a:b.txt", "b.txt", "a:", ".txt"},
        {"x/y.htm", "x/y.htm", "", ".htm"}, // a forward slash is no separator
        {"c:\\dir.d\\noext", "noext", "c:\\dir.d\\", ""},
        {"archive.tar.gz", "archive.tar.gz", "", ".gz"},
        {"c:\\books\\", "", "c:\\books\\", ""},
        {".hidden", ".hidden", "", ".hidden"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

TEST(SysUtils, ChangeFileExt) {
    EXPECT_EQ(ChangeFileExt("c:\\b\\Book.exe", ".rea"), "c:\\b\\Book.rea");
    // The dot in the folder b.d must not count: Book itself has no extension, so .ini is appended.
    EXPECT_EQ(ChangeFileExt("c:\\b.d\\Book", ".ini"), "c:\\b.d\\Book.ini");
    EXPECT_EQ(ChangeFileExt("Book.x.exe", ""), "Book.x");
}

TEST(SysUtils, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(LowerCaseAscii("AbC.HTM\xC4"), "abc.htm\xC4");
    EXPECT_EQ(UpperCaseAscii("tmpsound.wav\xE4"), "TMPSOUND.WAV\xE4");
}

// Hex values may fill all 32 bits and are read as signed, so 0xFFFFFFFF gives -1, while decimal
// 2147483648 is one past the range and gives nullopt. Blanks round the number are accepted, but
// not between its sign and its digits.
TEST(SysUtils, TryStrToInt) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"0xFFFFFFFF", -1},
        {"-$80000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"true", std::nullopt},
        {"1.5", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}
