// System text: the widths pagorix-pack sets with (FreeType over
// fonts-liberation at GDI's pixel sizes) against what GDI reports for the
// same font description the reader asks for, for every character of every
// text style of the sample book set with --text system.
//
// On Windows the system's names (Times New Roman, Arial, Courier New) are
// the fonts these are metric-compatible with. Under wine they are reached
// through wine's font replacements, which a process reads when it starts:
// the test sets them and measures in a child run of itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "reader/book/bookstyle.h"
#include "reader/imaging/surfaces.h"
#include "tools/pagorix-pack/bookout.h"
#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/toolpaths.h"
#include "tools/pagorix-pack/typeset.h"

namespace {

const char* const Replacements = "Software\\Wine\\Fonts\\Replacements";
const char* const Faces[][2] = {{"Times New Roman", "Liberation Serif"},
                                {"Arial", "Liberation Sans"},
                                {"Courier New", "Liberation Mono"}};

bool UnderWine() {
    HMODULE Ntdll = GetModuleHandleA("ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

bool ReplacementsSet() {
    HKEY Key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Replacements, 0, KEY_READ, &Key) != ERROR_SUCCESS)
        return false;
    char Value[64];
    DWORD Size = sizeof Value;
    const bool Set = RegQueryValueExA(Key, Faces[0][0], nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(Value), &Size) == ERROR_SUCCESS;
    RegCloseKey(Key);
    return Set;
}

void SetReplacements(bool On) {
    HKEY Key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Replacements, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &Key, nullptr) != ERROR_SUCCESS)
        return;
    for (const auto& F : Faces)
        if (On)
            RegSetValueExA(Key, F[0], 0, REG_SZ, reinterpret_cast<const BYTE*>(F[1]),
                           DWORD(strlen(F[1]) + 1));
        else
            RegDeleteValueA(Key, F[0]);
    RegCloseKey(Key);
}

// Runs this test again in a new process; its exit code.
DWORD RunChild() {
    char Self[MAX_PATH];
    GetModuleFileNameA(nullptr, Self, MAX_PATH);
    std::string Command =
        std::string("\"") + Self + "\" --gtest_filter=SystemText.WidthsAgreeWithGdi";
    STARTUPINFOA Start{};
    Start.cb = sizeof Start;
    PROCESS_INFORMATION Process{};
    if (!CreateProcessA(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &Start, &Process))
        return 1000;
    WaitForSingleObject(Process.hProcess, 300000);
    DWORD Code = 1001;
    GetExitCodeProcess(Process.hProcess, &Code);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
    return Code;
}

} // namespace

TEST(SystemText, WidthsAgreeWithGdi) {
    if (UnderWine() && !ReplacementsSet()) {
        SetReplacements(true);
        const DWORD Code = RunChild();
        SetReplacements(false);
        EXPECT_EQ(Code, 0u) << "the measuring run failed (see its output above)";
        return;
    }
    SetToolFolder(EBOOK_BINARY_DIR "/tools/pagorix-pack");
    TTypesetInput In;
    for (const std::string& File : ChapterFiles(EBOOK_SOURCE_DIR "/samples/reader")) {
        std::ifstream F(File, std::ios::binary);
        std::stringstream S;
        S << F.rdbuf();
        In.Chapters.push_back(ParseMarkdown(S.str(), File));
        In.Chapters.back().Folder = std::filesystem::path(File).parent_path().string();
    }
    In.Settings.SystemText = true;
    TFontLibrary Fonts;
    Fonts.AddFolder("Z:/usr/share/fonts/truetype/liberation");
    TLibraryFonts Provider(Fonts);
    THyphenator Hyphens("en-us");
    In.Fonts = &Provider;
    In.Hyphens = &Hyphens;
    In.Pictures = [](const std::string& Path) { return LoadPicture(Path, 0xFFFFFF); };
    const TSetBook Book = Typeset(In);

    std::map<uint16_t, std::set<char32_t>> Used;
    for (const TSetPage& P : Book.Pages)
        for (const TSetLine& L : P.Lines)
            for (const TSetItem& I : L.Items)
                if ((I.Kind == TSetItem::ikGlyph || I.Kind == TSetItem::ikSpace) &&
                    !Book.Styles[I.Style].Raise)
                    Used[I.Style].insert(I.Kind == TSetItem::ikSpace ? U' ' : I.Char);
    ASSERT_GE(Used.size(), 4u);
    HDC Dc = CreateCompatibleDC(nullptr);
    size_t Compared = 0;
    std::vector<std::string> Differ;
    for (const auto& [Style, Chars] : Used) {
        const TTextStyle& T = Book.Styles[Style];
        TStyleFont Font;
        Font.Name = SystemFaceName(T.Font.Family);
        Font.StyleBits = uint8_t((T.Font.Bold ? 1 : 0) | (T.Font.Italic ? 2 : 0));
        Font.Size = T.Font.Size;
        LOGFONTA Lf;
        TSurface::MakeLogFont(Lf, Font);
        HFONT H = CreateFontIndirectA(&Lf);
        HGDIOBJ Old = SelectObject(Dc, H);
        TFaceMetrics& M = Provider.Metrics(T.Font);
        for (char32_t C : Chars) {
            if (C == 0xA0) continue; // the reader draws it as code 31, a space
            const char A = char(AnsiCode(C));
            SIZE Size{};
            GetTextExtentPoint32A(Dc, &A, 1, &Size);
            ++Compared;
            if (Size.cx != M.Advance(C))
                Differ.push_back(Font.Name + " " + std::to_string(Font.Size) + "pt bits " +
                                 std::to_string(Font.StyleBits) + " U+" +
                                 std::to_string(uint32_t(C)) + ": GDI " + std::to_string(Size.cx) +
                                 ", set " + std::to_string(M.Advance(C)));
        }
        SelectObject(Dc, Old);
        DeleteObject(H);
    }
    DeleteDC(Dc);
    EXPECT_GT(Compared, 200u);
    std::string List;
    for (size_t I = 0; I < Differ.size() && I < 20; ++I)
        List += Differ[I] + "\n";
    EXPECT_TRUE(Differ.empty()) << Differ.size() << " of " << Compared << " widths differ:\n"
                                << List;
}
