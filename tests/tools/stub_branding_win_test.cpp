// A branded duoleaf book as Windows reads it: its file properties through
// the system's version functions and its program icon through the shell.
// Needs the win32 duoleaf.exe of the build (skipped without it).
#include "tools/duoleaf-pack/pack_commands.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include "tests/support/temp_folder.h"

#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using TInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using TQueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// The version strings of a file by key, through version.dll as the
// system's property pages read them.
class TVersionInfo {
  public:
    // Looks the three functions up by name at run time. When a step fails, the constructor returns
    // with data_ empty, and Get turns that state into a marker text. The library stays loaded
    // because Get still calls into it through query_.
    explicit TVersionInfo(const std::wstring& path) {
        HMODULE dll = LoadLibraryW(L"version.dll");
        if (!dll) return;
        const auto size = reinterpret_cast<TSizeFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoSizeW")));
        const auto info = reinterpret_cast<TInfoFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoW")));
        query_ = reinterpret_cast<TQueryFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "VerQueryValueW")));
        if (!size || !info || !query_) return;
        DWORD handle = 0;
        const DWORD n = size(path.c_str(), &handle);
        if (n == 0) return;
        data_.resize(n);
        // A failed read empties the buffer again, so the single emptiness test in Get covers this
        // case too.
        if (!info(path.c_str(), 0, n, data_.data())) data_.clear();
    }
    // Each failure returns its own bracketed text, so a failed comparison in the test shows which
    // step went wrong.
    std::wstring Get(const std::wstring& key) const {
        if (data_.empty()) return L"(no version information)";
        WORD* translation = nullptr;
        UINT length = 0;
        // The value is an array of language and code page pairs, two WORDs each. Fewer than 4
        // bytes would not hold the first pair, the only one used here.
        if (!query_(data_.data(), L"\\VarFileInfo\\Translation",
                    reinterpret_cast<void**>(&translation), &length) ||
            length < 4)
            return L"(no translation)";
        wchar_t block[64];
        // The strings sit under a block named by that pair in hex: 0x0409 and 0x04B0 give
        // \StringFileInfo\040904b0\, to which the key is appended.
        swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        wchar_t* value = nullptr;
        if (!query_(data_.data(), (block + key).c_str(), reinterpret_cast<void**>(&value), &length))
            return L"(no " + key + L")";
        // The pointer leads into data_; the return type makes a copy, so the result may outlive
        // this object.
        return value;
    }

  private:
    std::vector<uint8_t> data_;
    TQueryFn query_ = nullptr;
};

// Widens char by char without decoding, which is right only for ASCII text such as Harbour.exe.
std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Builds the .ico file in memory: a 6-byte header, one 16-byte directory entry, then the picture
// of 40 + 4096 + 128 = 4264 bytes.
std::string Icon32() {
    // One 32 x 32 picture of 32 bits with its mask.
    std::string b(40, '\0');
    b[0] = 40;
    b[4] = 32;
    // An icon's bitmap header counts the colour rows and the mask rows together, so 32 rows are
    // given as 64.
    b[8] = 64;
    b[12] = 1;
    b[14] = 32;
    for (int i = 0; i < 32 * 32; ++i)
        b += std::string("\x30\x90\xE0\xFF", 4);
    // The mask has one bit per pixel, hence 4 bytes for each of 32 rows.
    b += std::string(4 * 32, '\0');
    // The explicit length is needed because the literal starts with a zero byte and would
    // otherwise give an empty string.
    std::string ico("\0\0\1\0\1\0", 6);
    ico += std::string("\x20\x20\0\0\1\0\x20\0", 8);
    // The picture starts right after the header and its entry, at 6 + 16 = 22.
    const uint32_t size = static_cast<uint32_t>(b.size()), at = 22;
    // Lowest byte first: 4264 is 0x10A8, written as A8 10 00 00.
    for (int i = 0; i < 4; ++i)
        ico += static_cast<char>((size >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        ico += static_cast<char>((at >> (8 * i)) & 0xFF);
    return ico + b;
}

TEST(StubBrandingWin, TheSystemReadsTheBooksPropertiesAndIcon) {
    const fs::path reader = fs::path(EBOOK_BINARY_DIR) / "duoleaf" / "app" / "duoleaf.exe";
    std::error_code ec;
    if (!fs::is_regular_file(reader, ec)) GTEST_SKIP() << "no duoleaf.exe in the build";
    TTempFolder t("ebook-brand");
    t.Write("book/page1.htm", "<p>One</p>");
    t.Write("book/page2.htm", "<p>Two</p>");
    const fs::path icon = t.Write("book.ico", Icon32());
    const fs::path exe = t / "Harbour.exe";
    std::ostringstream out, err;
    // Asserted, not just expected, since everything below reads the file built here.
    ASSERT_EQ(RunDuoleafPack({"build", (t / "book").string(), "-o", exe.string(), "--reader",
                              reader.string(), "--icon", icon.string(), "--author", "Ann Quill",
                              "--publisher", "Tide Press", "--edition", "3.1 autumn"},
                             out, err),
              0)
        << err.str();

    const TVersionInfo v(exe.wstring());
    struct {
        const wchar_t* key;
        std::wstring want;
    } cases[] = {
        {L"FileDescription", L"Harbour"}, // no --title: the book's name
        {L"ProductName", L"Harbour"},
        {L"CompanyName", L"Tide Press"},
        {L"Comments", L"Ann Quill"},
        {L"FileVersion", L"3.1 autumn"},
        {L"OriginalFilename", Wide(exe.filename().string())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(v.Get(c.key), c.want) << std::string(c.key, c.key + wcslen(c.key));

    // One icon in the program, the 32 x 32 one given.
    EXPECT_EQ(ExtractIconExW(exe.wstring().c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr;
    ASSERT_EQ(ExtractIconExW(exe.wstring().c_str(), 0, &large, nullptr, 1), 1u);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(large, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 32);
    // GetIconInfo hands out new bitmaps that belong to the caller, so they are deleted apart from
    // the icon itself.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(large);

    // The pages are still found from the offset at the end.
    std::ostringstream vout, verr;
    EXPECT_EQ(RunDuoleafPack({"verify", exe.string()}, vout, verr), 0) << verr.str();
    EXPECT_NE(vout.str().find("all restored"), std::string::npos) << vout.str();
}

} // namespace
