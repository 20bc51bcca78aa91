// The commands as a publisher runs them: exit codes, messages with file
// and line, nothing half-written, and the chapter order of folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/pagorix/run_pack.h"
#include "tests/support/temp_folder.h"
#include "tools/pagorix-pack/bookfile.h"
#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/pictures.h"
#include "tools/pagorix-pack/toolpaths.h"

namespace {

// Most tests here write their input to a temporary folder, run a command through Pack and check
// its exit code, 0 for success and 2 for failure, along with the text it printed. Where a test
// runs several commands, the later ones read the book file that build left, so build has to
// succeed first. The last test calls ChapterFiles directly and looks at the names it returns or
// the exception it throws. This small book serves the tests that need valid input, and its link
// points forward to a later chapter.
const char* const Book =
    "---\ntitle: Commands\n---\n# One\n\nSome text with a [link](#two).\n\n# Two\n\nMore.\n";

} // namespace

TEST(Commands, BuildInfoVerifyRender) {
    TTempFolder T;
    const std::string Md = T.Write("book.md", Book).string();
    const std::string Bin = (T / "book.bin").string();
    const TPackRun B = Pack({"build", Md, "-o", Bin});
    ASSERT_EQ(B.Code, 0) << B.Err;
    EXPECT_NE(B.Out.find("pages"), std::string::npos);
    const TPackRun I = Pack({"info", Bin});
    ASSERT_EQ(I.Code, 0) << I.Err;
    // The key is made from the title and the edition; the front matter names no edition, so "First
    // edition" is filled in.
    EXPECT_NE(I.Out.find("key:        HKCU\\Software\\Pagorix\\Books\\Commands\\First edition"),
              std::string::npos)
        << I.Out;
    const TPackRun V = Pack({"verify", Bin});
    EXPECT_EQ(V.Code, 0) << V.Err;
    EXPECT_NE(V.Out.find(": ok"), std::string::npos) << V.Out;
    const std::string Png = (T / "page.png").string();
    const TPackRun R = Pack({"render", Bin, "--page", "2", "-o", Png});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const TPicture P = DecodePicture(ReadWholeFile(Png), 0);
    // The book sets no page size, so these are the defaults: two pages of 380 side by side make
    // 760.
    EXPECT_EQ(P.Width, 760); // the spread of pages 1 and 2
    EXPECT_EQ(P.Height, 540);
    const TPackRun Far = Pack({"render", Bin, "--page", "99", "-o", Png});
    EXPECT_EQ(Far.Code, 2);
    EXPECT_NE(Far.Err.find("there is no page 99"), std::string::npos) << Far.Err;
}

TEST(Commands, BadInputIsNamedAndLeavesNothing) {
    // Extra holds options added to the build command, for mistakes that lie in the arguments and
    // not in the Markdown.
    struct TCase {
        const char* Name;
        std::string Markdown;
        std::vector<std::string> Extra;
        std::string Message;
    };
    const TCase Cases[] = {
        {"missing picture",
         "# A\n\ntext\n\n![](gone.png)\n",
         {},
         "book.md:5: cannot read the picture"},
        {"undecodable picture", "# A\n\n![](bad.png)\n", {}, "book.md:3: \""},
        {"unknown setting",
         "---\ncolour-of-magic: 8\n---\n# A\n",
         {},
         "book.md:2: unknown setting \"colour-of-magic\""},
        {"bad value",
         "---\npage-width: wide\n---\n# A\n",
         {},
         "book.md:2: page-width: \"wide\" is not a whole number"},
        {"unknown font",
         "# A\n",
         {"--body-font", "No Such Face"},
         "body-font: unknown font \"No Such Face\""},
        {"missing anchor",
         "# A\n\n[x](#b)\n",
         {},
         "book.md:3: a link to an anchor that does not exist"},
        {"unknown language",
         "# A\n",
         {"--language", "xx-yy"},
         "no hyphenation patterns for the language \"xx-yy\""},
    };
    for (const TCase& C : Cases) {
        TTempFolder T;
        const std::string Md = T.Write("book.md", C.Markdown).string();
        // This file is there in every case, though only one refers to it; gone.png is never
        // written, so that missing and undecodable pictures are told apart.
        T.Write("bad.png", "not a picture");
        const std::string Out = (T / "Book.bin").string();
        // An earlier book already stands at the output path, so a failed build that emptied or
        // replaced it would be caught.
        T.Write("Book.bin", "older book");
        std::vector<std::string> Args{"build", Md, "-o", Out};
        Args.insert(Args.end(), C.Extra.begin(), C.Extra.end());
        const TPackRun R = Pack(Args);
        EXPECT_EQ(R.Code, 2) << C.Name;
        EXPECT_NE(R.Err.find(C.Message), std::string::npos) << C.Name << ": " << R.Err;
        EXPECT_EQ(ReadAll(Out), "older book") << C.Name;
        // The partial file beside the output must be gone as well after a failure.
        EXPECT_FALSE(std::filesystem::exists(Out + ".partial")) << C.Name;
    }
}

// The output's folder does not exist, so the input is valid and only the writing can fail; the
// message must quote the full path.
TEST(Commands, AnUnwritableOutputSaysWhy) {
    TTempFolder T;
    const std::string Md = T.Write("book.md", Book).string();
    const std::string Out = (T / "no-such-folder" / "Book.bin").string();
    const TPackRun R = Pack({"build", Md, "-o", Out});
    EXPECT_EQ(R.Code, 2);
    EXPECT_NE(R.Err.find("cannot write \"" + Out + "\""), std::string::npos) << R.Err;
}

TEST(Commands, ADamagedBookDoesNotVerify) {
    TTempFolder T;
    const std::string Md = T.Write("book.md", Book).string();
    const std::string Bin = (T / "book.bin").string();
    ASSERT_EQ(Pack({"build", Md, "-o", Bin}).Code, 0);
    std::vector<uint8_t> B = ReadWholeFile(Bin);
    // Half of the bytes are cut off, so the start of the file is still that of a real book and the
    // loss lies further in.
    B.resize(B.size() / 2);
    WriteFileDurably(Bin, B);
    const TPackRun V = Pack({"verify", Bin});
    EXPECT_EQ(V.Code, 2);
    EXPECT_NE(V.Err.find("does not load"), std::string::npos) << V.Err;
}

// Numbers in names count by value: plain text order would put 10-end.md before 2-middle.md. The
// text file and the name with a leading dot are passed over.
TEST(Commands, ChaptersOfAFolderInNaturalOrderAndOfAList) {
    TTempFolder T;
    for (const char* N : {"10-end.md", "2-middle.md", "1-start.md", "notes.txt", ".hidden.md"})
        T.Write(std::string("book/") + N, "# X\n");
    std::vector<std::string> Names;
    for (const std::string& F : ChapterFiles((T / "book").string()))
        Names.push_back(std::filesystem::path(F).filename().string());
    EXPECT_EQ(Names, (std::vector<std::string>{"1-start.md", "2-middle.md", "10-end.md"}));
    // A list decides both order and choice: 2-middle.md is left out although it lies in the
    // folder. The line starting with # and the empty line are skipped, and names are taken
    // relative to the list's own folder.
    T.Write("book/order.list", "# reading order\n10-end.md\n\n1-start.md\n");
    Names.clear();
    for (const std::string& F : ChapterFiles((T / "book/order.list").string()))
        Names.push_back(std::filesystem::path(F).filename().string());
    EXPECT_EQ(Names, (std::vector<std::string>{"10-end.md", "1-start.md"}));
    T.Write("book/broken.list", "1-start.md\nmissing.md\n");
    try {
        ChapterFiles((T / "book/broken.list").string());
        FAIL() << "a missing chapter was accepted";
    } catch (const std::exception& E) {
        // The message names the list and the line of the missing entry, here the second, and not
        // just the chapter.
        EXPECT_NE(std::string(E.what()).find("broken.list:2: cannot read \"missing.md\""),
                  std::string::npos)
            << E.what();
    }
}
