// The book's file properties as the system reads them (version.dll's
// GetFileVersionInfo under wine), for a book executable made over this
// test program itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/pagorix-pack/bookfile.h"
#include "tools/peimage/branding.h"

namespace {

using TSize = DWORD(WINAPI*)(const wchar_t*, DWORD*);
using TInfo = BOOL(WINAPI*)(const wchar_t*, DWORD, DWORD, void*);
using TQuery = BOOL(WINAPI*)(const void*, const wchar_t*, void**, UINT*);

// The cast goes through void* because compilers may warn about a direct cast between unlike
// function pointer types. A name the library does not export gives null, which the caller must
// check before calling.
template <class F> F Proc(HMODULE M, const char* Name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(M, Name)));
}

} // namespace

TEST(FileVersion, TheSystemReadsTheBooksProperties) {
    HMODULE Version = LoadLibraryA("version.dll");
    ASSERT_NE(Version, nullptr);
    const auto Size = Proc<TSize>(Version, "GetFileVersionInfoSizeW");
    const auto Info = Proc<TInfo>(Version, "GetFileVersionInfoW");
    const auto Query = Proc<TQuery>(Version, "VerQueryValueW");
    ASSERT_TRUE(Size && Info && Query);

    wchar_t Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, Self, MAX_PATH), 0u);
    std::ifstream In(std::filesystem::path(Self), std::ios::binary);
    // The extra parentheses around the first iterator matter: without them this line would declare
    // a function instead of a vector.
    const std::vector<uint8_t> Reader((std::istreambuf_iterator<char>(In)),
                                      std::istreambuf_iterator<char>());
    // The title holds a two-byte UTF-8 letter to test the conversion to UTF-16, and the edition
    // holds digits for the numeric version.
    const TBookIdentity Id{"A B\xC3\xA9ook", "An Author", "Proof Press", "Edition 2.1"};
    const std::vector<uint8_t> Exe =
        BookExecutable(Reader, {'b', 'o', 'o', 'k'}, Id, {}, "Book.exe");
    const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / "fileversion-book.exe";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the system opens it.
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Exe.data()), std::streamsize(Exe.size()));

    DWORD Handle = 0;
    const DWORD N = Size(Path.c_str(), &Handle);
    ASSERT_GT(N, 0u);
    // Query returns pointers into this block, so it must outlive each use of Value and Fixed.
    std::vector<uint8_t> Block(N);
    ASSERT_TRUE(Info(Path.c_str(), 0, N, Block.data()));
    const struct {
        const wchar_t* Key;
        std::u16string Want;
    } Cases[] = {{L"FileDescription", Utf16(Id.Title)},
                 {L"ProductName", Utf16(Id.Title)},
                 {L"CompanyName", Utf16(Id.Publisher)},
                 {L"FileVersion", Utf16(Id.Edition)},
                 {L"Comments", Utf16(Id.Author)}};
    for (const auto& C : Cases) {
        void* Value = nullptr;
        UINT Chars = 0;
        const std::wstring Key = std::wstring(L"\\StringFileInfo\\040904B0\\") + C.Key;
        ASSERT_TRUE(Query(Block.data(), Key.c_str(), &Value, &Chars)) << C.Key;
        // A wchar_t has 16 bits on Windows, so the value can be read as char16_t up to its closing
        // null.
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(Value)), C.Want);
    }
    void* Fixed = nullptr;
    UINT Bytes = 0;
    ASSERT_TRUE(Query(Block.data(), L"\\", &Fixed, &Bytes));
    const auto* F = static_cast<const VS_FIXEDFILEINFO*>(Fixed);
    EXPECT_EQ(F->dwSignature, 0xFEEF04BDu);
    // The major number sits in the high word and the minor in the low one, so "Edition 2.1" gives
    // 131072 + 1.
    EXPECT_EQ(F->dwFileVersionMS, (2u << 16) | 1u); // the edition's numbers
    std::filesystem::remove(Path);
    // The three function pointers lead into this library, so it is released only after the last
    // query.
    FreeLibrary(Version);
}
