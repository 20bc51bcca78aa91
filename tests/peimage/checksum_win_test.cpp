// The checksum against the system's own (imagehlp's MapFileAndCheckSum,
// as wine implements it): for the test program itself as the linker made
// it, for it rewritten with a book, and for a file of odd length, whose
// last byte counts as a word of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/peimage/peimage.h"

namespace {

using TMapFileAndCheckSum = DWORD(WINAPI*)(const char*, DWORD*, DWORD*);

std::vector<uint8_t> LoadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void SaveFile(const std::string& Path, const std::vector<uint8_t>& B) {
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

} // namespace

TEST(PeChecksum, AgreesWithTheSystems) {
    HMODULE Help = LoadLibraryA("imagehlp.dll");
    ASSERT_NE(Help, nullptr);
    const auto Map = reinterpret_cast<TMapFileAndCheckSum>(
        reinterpret_cast<void*>(GetProcAddress(Help, "MapFileAndCheckSumA")));
    ASSERT_NE(Map, nullptr);
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, MAX_PATH), 0u);

    TPeImage Original(LoadFile(Self));
    Original.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"), {'b', 'o', 'o', 'k'});
    const std::vector<uint8_t> Rewritten = Original.Write();
    std::vector<uint8_t> Odd = Rewritten;
    Odd.push_back(0xA5); // bytes past the sections, as a symbol table leaves them
    const size_t Field = size_t(Rewritten[0x3C] | Rewritten[0x3D] << 8) + 24 + 64;
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } Cases[] = {{"as linked", LoadFile(Self)}, {"rewritten", Rewritten}, {"odd length", Odd}};
    const std::string Path =
        (std::filesystem::temp_directory_path() / "peimage-checksum.exe").string();
    for (const auto& C : Cases) {
        SaveFile(Path, C.Bytes);
        DWORD Header = 0, Sum = 0;
        ASSERT_EQ(Map(Path.c_str(), &Header, &Sum), 0u) << C.Name;
        EXPECT_EQ(TPeImage::PeChecksum(C.Bytes, Field), Sum) << C.Name;
        if (&C != &Cases[2]) {
            EXPECT_EQ(TPeImage(C.Bytes).StoredChecksum(), Header) << C.Name;
        }
    }
    std::remove(Path.c_str());
    FreeLibrary(Help);
}
