// Start-up from the book file the reader finds itself (book.bin in the
// current folder): the splash minimum, the greeting once per user, the
// remembered page, and the errors for a missing or damaged book.
#include <gtest/gtest.h>

#include <cstdio>

#include "reader/app/regstuff.h"
#include "readertest_win.h"

using namespace pagorix;
using namespace readertest;

namespace {

class ReaderStart : public ::testing::Test {
  protected:
    void SetUp() override {
        CleanSettings();
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Dir = std::string(Temp) + "pagorix-start-test";
        CreateDirectoryA(Dir.c_str(), nullptr);
        GetCurrentDirectoryA(MAX_PATH, Old);
        SetCurrentDirectoryA(Dir.c_str());
        DeleteFileA("book.bin");
    }
    void TearDown() override {
        DeleteFileA("book.bin");
        SetCurrentDirectoryA(Old);
        RemoveDirectoryA(Dir.c_str());
        CleanSettings();
    }
    static void WriteBook(const std::vector<uint8_t>& Bytes) {
        FILE* F = std::fopen("book.bin", "wb");
        ASSERT_NE(F, nullptr);
        std::fwrite(Bytes.data(), 1, Bytes.size(), F);
        std::fclose(F);
    }
    static bool AnyReaderWindow() {
        return FindWindowExA(nullptr, nullptr, "WCPagorix", nullptr) != nullptr;
    }
    std::string Dir;
    char Old[MAX_PATH] = {};
};

} // namespace

TEST_F(ReaderStart, MissingBookIsAStartErrorWithExitCodeOne) {
    try {
        auto R = NewWin<TPagorix>(nullptr);
        FAIL() << "started without a book";
    } catch (const EReaderStart& E) {
        EXPECT_EQ(E.ExitCode, 1);
        EXPECT_NE(std::string(E.what()).find("book.bin"), std::string::npos);
        EXPECT_NE(std::string(E.what()).find("No book was found"), std::string::npos);
    }
    EXPECT_FALSE(AnyReaderWindow()); // nothing half-made stays on the screen
    EXPECT_EQ(PageSurface, nullptr);
}

TEST_F(ReaderStart, DamagedBookIsAStartErrorWithTheLoaderMessage) {
    std::vector<uint8_t> Bytes = BookBytes({});
    Bytes.resize(Bytes.size() / 2); // the header is whole, the blocks are cut
    WriteBook(Bytes);
    try {
        auto R = NewWin<TPagorix>(nullptr);
        FAIL() << "started with a damaged book";
    } catch (const EReaderStart& E) {
        EXPECT_EQ(E.ExitCode, 2);
        EXPECT_EQ(std::string(E.what()).rfind("The book could not be loaded:\r\n", 0), 0u)
            << E.what();
        EXPECT_GT(std::string(E.what()).size(), 40u);
    }
    EXPECT_FALSE(AnyReaderWindow()); // the information box went too
    EXPECT_EQ(ReadSetting("Books\\Test Book\\First", "LastViewedPage"), "");
}

TEST_F(ReaderStart, PageSizesNoScreenCouldShowAreDamagedBooks) {
    struct Case {
        int Width, Height;
        const char* Says;
    };
    const Case Cases[] = {
        {INT32_MAX, 400, "page width 2147483647 is larger than any"},
        {-1, 400, "page width -1 is less than one pixel"},
        {100000, 400, "page width 100000 is larger than any"},
        {0, 400, "page width 0 is less than one pixel"},
        {300, INT32_MAX, "page height 2147483647 is larger than any"},
        {300, -1, "page height -1 is less than one pixel"},
        {300, 100000, "page height 100000 is larger than any"},
        {300, 0, "page height 0 is less than one pixel"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height));
        WriteBook(BookBytes({.Width = C.Width, .Height = C.Height}));
        try {
            auto R = NewWin<TPagorix>(nullptr);
            ADD_FAILURE() << "started with a window of " << R->WindowWidth() << " x "
                          << R->WindowHeight();
        } catch (const EReaderStart& E) {
            EXPECT_EQ(E.ExitCode, 2);
            const std::string Text = E.what();
            EXPECT_EQ(Text.rfind("The book could not be loaded:\r\nbook: ", 0), 0u) << Text;
            EXPECT_NE(Text.find(C.Says), std::string::npos) << Text;
        }
        EXPECT_FALSE(AnyReaderWindow());
    }
}

TEST_F(ReaderStart, MemoryThatRunsOutAtStartUpIsSaidInWords) {
    // Every allocation of a start-up fails in turn: first while the book is
    // read from book.bin (until a failure comes after the load), then, with
    // a book already loaded, everywhere after. Either the reader comes up
    // whole (a failure in painting the information box costs only its
    // picture), or start-up ends in the program's own words and leaves
    // nothing behind; never with an exception's name.
    WriteBook(BookBytes({}));
    int Failures = 0;
    for (const bool FromFile : {true, false}) {
        for (long K = 0;; ++K) {
            std::unique_ptr<TBook> Loaded = FromFile ? nullptr : LoadTestBook({});
            std::string Said;
            bool Started = false;
            const DWORD Start = GetTickCount();
            FailAllocation(K);
            try {
                auto R = NewWin<TPagorix>(std::move(Loaded));
                StopFailing();
                Started = true;
                EXPECT_EQ(PageSurface, R->Surface.get()) << K;
                EXPECT_EQ(R->ViewWidth, 300) << K;
                R->Terminate();
            } catch (const EReaderStart& E) {
                StopFailing();
                EXPECT_EQ(E.ExitCode, 2) << K;
                Said = E.what();
            } catch (const std::bad_alloc&) {
                StopFailing();
                Said = "std::bad_alloc";
            }
            if (!AllocationFailed()) {
                EXPECT_TRUE(Started) << K;
                break;
            }
            if (!Started) {
                ++Failures;
                // Only the window object itself fails before there is a
                // window to say anything; RunReader says it in words then.
                EXPECT_EQ(Said, K == 0 ? "std::bad_alloc" : NoMemoryToOpenText)
                    << FromFile << " " << K;
                EXPECT_FALSE(AnyReaderWindow()) << K;
                EXPECT_EQ(PageSurface, nullptr) << K;
            }
            // Failing after the information box had its time: the load got
            // through, and the loaded book takes over from here.
            if (FromFile && !Started && GetTickCount() - Start >= SplashMinimum) break;
        }
    }
    EXPECT_GT(Failures, 100);
}

TEST_F(ReaderStart, FirstStartShowsSplashAndGreetingThenRemembersThePage) {
    CleanSettings(false);
    WriteBook(BookBytes({}));
    TSeenBox Seen;
    CloseNextBox(Seen);
    const DWORD Start = GetTickCount();
    {
        auto R = NewWin<TPagorix>(nullptr);
        EXPECT_GE(GetTickCount() - Start, SplashMinimum);
        EXPECT_EQ(R->InfoBox, nullptr);
        ASSERT_TRUE(Seen.Seen);
        EXPECT_EQ(Seen.Caption, "Congratulations!");
        EXPECT_EQ(Seen.Text, "Congratulations, this is your first Pagorix!\r\n"
                             "Move your mouse over the page to discover hidden buttons.\r\n"
                             "This message will not appear again.\r\n"
                             "Thank you.");
        EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Continue"}));
        EXPECT_FALSE(IsWindowVisible(R->Handle)); // shown by the entry afterwards
        EXPECT_EQ(R->Book->PageIndex, 0);
        EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
        R->Book->GoToPage(3);
        R->Terminate();
    }
    // Second start: no greeting, the stored page.
    TSeenBox Again;
    CloseNextBox(Again);
    auto R = NewWin<TPagorix>(nullptr);
    EXPECT_FALSE(Again.Seen);
    EXPECT_EQ(R->Book->PageIndex, 3);
    CloseNextBox(Again); // the pending script closes the next box, if any
    OnNextBox(nullptr);
    R->Terminate();
}

TEST_F(ReaderStart, StoredPagesAndTheGreetingMark) {
    WriteBook(BookBytes({.Pages = 5}));
    struct Case {
        const char* Stored;
        int Page;
    };
    const Case Cases[] = {{"2", 2}, {"-3", 0}, {"5", 0}, {"99", 0}, {"", 0}, {"x1", 0}, {"4", 4}};
    for (const Case& C : Cases) {
        WriteSetting("Books\\Test Book\\First", "LastViewedPage", C.Stored);
        auto R = NewWin<TPagorix>(nullptr);
        EXPECT_EQ(R->Book->PageIndex, C.Page) << C.Stored;
        R->Terminate();
    }
    // "true" is not "True": the greeting shows and the mark is rewritten.
    WriteSetting("Setup", "FirstLaunch", "true");
    TSeenBox Seen;
    CloseNextBox(Seen);
    auto R = NewWin<TPagorix>(nullptr);
    EXPECT_TRUE(Seen.Seen);
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    R->Terminate();
}

TEST_F(ReaderStart, TwoBooksKeepTheirOwnPages) {
    WriteBook(BookBytes({.Title = "One"}));
    {
        auto R = NewWin<TPagorix>(nullptr);
        R->Book->GoToPage(1);
        R->Terminate();
    }
    WriteBook(BookBytes({.Title = "Two"}));
    {
        auto R = NewWin<TPagorix>(nullptr);
        EXPECT_EQ(R->Book->PageIndex, 0);
        R->Book->GoToPage(2);
        R->Terminate();
    }
    EXPECT_EQ(ReadSetting("Books\\One\\First", "LastViewedPage"), "1");
    EXPECT_EQ(ReadSetting("Books\\Two\\First", "LastViewedPage"), "2");
}

TEST_F(ReaderStart, AboutBoxShowsTheFirstPageBehindIt) {
    WriteBook(BookBytes({}));
    auto R = NewWin<TPagorix>(nullptr);
    R->Book->GoToPage(3);
    TSeenBox Seen;
    int Behind = -1;
    CloseNextBox(Seen, VK_RETURN, [&] { Behind = R->Book->PageIndex; });
    Release(*R, 5, 5); // the information button
    EXPECT_TRUE(Seen.Seen);
    EXPECT_EQ(Seen.Caption, "Pagorix - About");
    EXPECT_EQ(Seen.Text, "A. Writer, Test Book\r\nPublisher: Test House\r\nEdition: First");
    EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(Behind, 0);
    EXPECT_EQ(R->Book->PageIndex, 3);
    R->Terminate();
}
