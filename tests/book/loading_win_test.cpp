// The book as a resource: a copy of this test program is given an RCDATA
// resource "PAGORIX" with the Win32 resource updater, loaded as a data
// module, and read in place.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reader/book/loading.h"
#include "tests/book/book_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct TModule {
    HMODULE H = nullptr;
    ~TModule() {
        if (H) FreeLibrary(H);
    }
};

} // namespace

TEST(LoadingWin, ResourceComesBeforeBookBinAndIsReadInPlace) {
    EXPECT_EQ(OpenBookResourceStream(), nullptr); // the test program carries no book

    const fs::path Old = fs::current_path();
    const fs::path Dir =
        fs::temp_directory_path() / ("book-resource-" + std::to_string(GetTickCount()));
    fs::create_directories(Dir);
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, MAX_PATH), 0u);
    const std::string Copy = (Dir / "carrier.exe").string();
    ASSERT_TRUE(CopyFileA(Self, Copy.c_str(), FALSE));

    bookfix::TSample Three = bookfix::SampleBook(3);
    const std::vector<uint8_t> Book = Three.Writer.Build();
    HANDLE Update = BeginUpdateResourceA(Copy.c_str(), FALSE);
    ASSERT_NE(Update, nullptr);
    ASSERT_TRUE(UpdateResourceA(Update, MAKEINTRESOURCEA(10), "PAGORIX",
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                const_cast<uint8_t*>(Book.data()), DWORD(Book.size())));
    ASSERT_TRUE(EndUpdateResourceA(Update, FALSE));

    {
        TModule Carrier;
        Carrier.H = LoadLibraryExA(Copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(Carrier.H, nullptr);

        // A different book in book.bin is ignored.
        fs::current_path(Dir);
        const std::vector<uint8_t> Other = bookfix::SampleBook(1).Writer.Build();
        std::ofstream("book.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(Other.data()), long(Other.size()));

        std::unique_ptr<TFile> Source = OpenBookSource(Carrier.H);
        ASSERT_NE(Source, nullptr);
        auto* InPlace = dynamic_cast<TPtrFile*>(Source.get());
        ASSERT_NE(InPlace, nullptr);
        EXPECT_EQ(InPlace->GetSize(), int32_t(Book.size()));
        HRSRC Info = FindResourceA(Carrier.H, "PAGORIX", MAKEINTRESOURCEA(10));
        EXPECT_EQ(InPlace->Block, LockResource(LoadResource(Carrier.H, Info))); // no copy

        TBook Loaded;
        LoadBook(Loaded, std::move(Source));
        EXPECT_EQ(Loaded.PageCount(), 3);
        Loaded.GoToPage(2);
        ASSERT_EQ(Loaded.CurrentPage().Lines.size(), 2u) << Loaded.PageError;
        EXPECT_EQ(Loaded.CurrentPage().Lines[0]->Items[0].Code, 2);

        // Without the resource, book.bin is the book.
        TBook FromFile;
        LoadBook(FromFile, OpenBookSource(nullptr));
        EXPECT_EQ(FromFile.PageCount(), 1);
        fs::current_path(Old);
    }
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
}
