// Printing from the reader window under wine, through a recording printer:
// one job per page, the enlargement by the printer's resolution, and what
// the reader says when a step of the job fails.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "readertest_win.h"

using namespace pagorix;
using namespace readertest;

namespace {

// Clears the stored settings on both sides of each test, so no remembered page carries over, and
// marks the greeting as shown, so no greeting box waits for a key while the window is made.
class ReaderPrint : public ::testing::Test {
  protected:
    void SetUp() override { CleanSettings(); }
    void TearDown() override { CleanSettings(); }
};

// Records each call as a word; the call named Fail (its FailAt-th time,
// from 0) reports an error, or for "blit" finds no memory.
class TRecorder final : public TPrintTarget {
  public:
    std::vector<std::string> Calls;
    std::string Fail;
    int FailAt = 0;
    std::int32_t Dpi = 96;
    std::vector<std::uint32_t> Sizes; // width and height of each picture
    std::vector<TCell> FirstCells;    // the top-left cell of each

    bool StartDoc(const char* Name) override { return Step(std::string("doc ") + Name, "doc"); }
    bool StartPage() override { return Step("page", "page"); }
    bool EndPage() override { return Step("end page", "end page"); }
    bool EndDoc() override { return Step("end doc", "end doc"); }
    void AbortDoc() override { Calls.emplace_back("abort"); }
    std::int32_t DotsPerInchX() override { return Dpi; }
    std::int32_t DotsPerInchY() override { return Dpi; }
    void Blit(TXif& Picture) override {
        // Blit returns nothing, so its failure has to be thrown. That happens before the sizes are
        // stored: a failed blit leaves its word in Calls but no picture.
        if (!Step("blit", "blit")) throw std::bad_alloc();
        Sizes.push_back(Picture.Width);
        Sizes.push_back(Picture.Height);
        FirstCells.push_back(Picture.CellAt(0, 0));
    }

  private:
    // The word is stored before the outcome is decided, so a failed call still shows in Calls.
    // Seen counts just the kind named by Fail: with "page" and FailAt 1 the first page passes (0),
    // the second fails (1) and later ones would pass again. An empty Fail matches no kind.
    bool Step(const std::string& Word, const std::string& Kind) {
        Calls.push_back(Word);
        return !(Kind == Fail && Seen[Kind]++ == FailAt);
    }
    std::map<std::string, int> Seen;
};

std::vector<std::string> Job() {
    return {"doc Pagorix page", "page", "blit", "end page", "end doc"};
}

// N whole jobs, then the words of the one that broke off: Jobs(2, {"doc Pagorix page"}) is 5 + 5 +
// 1 = 11 words.
std::vector<std::string> Jobs(int N, std::vector<std::string> Last = {}) {
    std::vector<std::string> C;
    for (int i = 0; i < N; ++i)
        for (const std::string& S : Job())
            C.push_back(S);
    C.insert(C.end(), Last.begin(), Last.end());
    return C;
}

} // namespace

// Pages 1 to 3 make three jobs. A job that fails at page, blit or end page must be aborted, one
// that fails at doc or end doc must not. Failing the last end doc therefore gives the same calls
// as success, and the message alone tells them apart.
TEST_F(ReaderPrint, EachPageIsAJobAndAFailedStepEndsPrintingWithTheReadersWord) {
    const std::string Done = "Printing completed";
    struct TCase {
        const char* Fail;
        int FailAt;
        std::vector<std::string> Calls;
        std::string Said;
    } Cases[] = {
        {"", 0, Jobs(3), Done},
        {"doc", 0, {"doc Pagorix page"}, PrintFailedText},
        {"doc", 2, Jobs(2, {"doc Pagorix page"}), PrintFailedText},
        {"page", 1, Jobs(1, {"doc Pagorix page", "page", "abort"}), PrintFailedText},
        {"blit", 0, {"doc Pagorix page", "page", "blit", "abort"}, PrintFailedText},
        {"end page", 2, Jobs(2, {"doc Pagorix page", "page", "blit", "end page", "abort"}),
         PrintFailedText},
        {"end doc", 0, Job(), PrintFailedText},
        {"end doc", 2, Jobs(3), PrintFailedText},
    };
    auto R = NewWin<TPagorix>(LoadTestBook({.Pages = 6}));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Fail) + " " + std::to_string(C.FailAt));
        // Page 4 lies outside the printed 1 to 3, so the check below notices if printing leaves
        // the book on another page.
        R->Book->GoToPage(4);
        TRecorder Printer;
        Printer.Fail = C.Fail;
        Printer.FailAt = C.FailAt;
        TSeenBox Seen;
        CloseNextBox(Seen);
        R->PrintTo(Printer, 1, 3);
        // Drops the script if it has not run: it refers to this round's Seen and must not outlive
        // it.
        OnNextBox(nullptr);
        EXPECT_EQ(Printer.Calls, C.Calls);
        ASSERT_TRUE(Seen.Seen);
        EXPECT_EQ(Seen.Text, C.Said);
        EXPECT_EQ(Seen.Caption, "");
        EXPECT_EQ(Seen.Buttons, (std::vector<std::string>{"Ok"}));
        EXPECT_EQ(R->Book->PageIndex, 4); // the page shown before
        EXPECT_EQ(R->ComposedPage, 4);
    }
    R->Terminate();
}

// The expected scale is Dpi / 96 in whole numbers, but at least 1: 150 gives 1, 200 gives 2, and
// 48 gives 0, raised to 1.
TEST_F(ReaderPrint, ThePageIsEnlargedByWholePixelsAndAtLeastOnce) {
    auto R = NewWin<TPagorix>(LoadTestBook({.Pages = 2}));
    const std::uint32_t W = R->Surface->Width, H = R->Surface->Height;
    struct TCase {
        std::int32_t Dpi;
        std::uint32_t Scale;
    } Cases[] = {{48, 1}, {72, 1}, {96, 1}, {150, 1}, {200, 2}, {300, 3}};
    for (const TCase& C : Cases) {
        TRecorder Printer;
        Printer.Dpi = C.Dpi;
        TSeenBox Seen;
        CloseNextBox(Seen);
        R->PrintTo(Printer, 0, 0);
        OnNextBox(nullptr);
        EXPECT_EQ(Seen.Text, "Printing completed") << C.Dpi;
        EXPECT_EQ(Printer.Sizes, (std::vector<std::uint32_t>{W * C.Scale, H * C.Scale})) << C.Dpi;
        // The page itself, not blank paper: its black frame in the corner.
        ASSERT_EQ(Printer.FirstCells.size(), 1u) << C.Dpi;
        EXPECT_EQ(Printer.FirstCells[0] & 0x00FFFFFF, 0u) << C.Dpi;
    }
    R->Terminate();
}
