// Which files make a book and in which order: natural order of pages, the
// page list's lines, names the reader could not find, and bad inputs.
#include "tools/duoleaf-pack/book_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks how a book's members are chosen, named and ordered. The tests that need files write them
// into a fresh TTempFolder, call CollectBook on the folder or on a page list inside it, and
// compare the result with literal lists. Names reads the members out of Files and ListNames reads
// them out of PageListText, so both views of one book are compared on their own. Refusals arrive
// as EPackError and are recognised by a part of their message.
TEST(BookFiles, NaturalOrder) {
    // Digits compare as numbers: page2.htm comes before page010.htm because 2 is less than 10, and
    // page100.htm after page11.htm, where a plain byte comparison would put it first.
    const std::vector<std::string> sorted = {
        "1.htm",       "01b.htm",     "2.htm",      "page.htm",    "Page1.htm", "page2.htm",
        "page010.htm", "page10a.htm", "page11.htm", "page100.htm", "pagex.htm"};
    // All 121 ordered pairs are compared, both ways round and each name with itself. On the
    // diagonal i < j is false, so a name must not be less than itself, which std::sort relies on.
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(NaturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " vs " << sorted[j];
    // Equal but for case or leading zeros: still a strict order.
    EXPECT_NE(NaturalLess("A.htm", "a.htm"), NaturalLess("a.htm", "A.htm"));
    // Unequal results mean that exactly one of the two calls returns true. Two false results would
    // make the names equivalent, and a sort could then leave them in either order.
    EXPECT_NE(NaturalLess("p01.htm", "p1.htm"), NaturalLess("p1.htm", "p01.htm"));
}

TEST(BookFiles, NamesTheReaderCanFind) {
    struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"page1.htm", true},        {"My Page (2).html", true},
        {"a;b,c=d.txt", true},      {"", false},
        {"a:b.htm", false},         {"a\\b.htm", false},
        {"caf\xC3\xA9.htm", false}, {"tab\t.htm", false},
    };
    // CheckMemberName answers with an empty result for a name it accepts and a non-empty one
    // otherwise, hence the comparison of empty() with ok.
    for (auto& c : cases)
        EXPECT_EQ(CheckMemberName(c.name).empty(), c.ok) << c.name;
}

std::vector<std::string> Names(const TBookFiles& book) {
    std::vector<std::string> r;
    for (const TBookFile& f : book.Files)
        r.push_back(f.Name);
    return r;
}

// The last path component of each line of the page list, in list order. The list holds full stored
// names, so this strips them down to what Names returns.
std::vector<std::string> ListNames(const TBookFiles& book) {
    std::vector<std::string> r;
    size_t start = 0;
    const std::string& t = book.PageListText;
    // At the end, start stands just past the last CR LF. It equals the size of the text only if
    // nothing follows that line end, which the check after the loop uses.
    for (size_t end; (end = t.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = t.substr(start, end - start);
        // With neither separator in the line, find_last_of returns npos, and npos + 1 wraps to 0,
        // so the whole line is taken as the name.
        r.push_back(line.substr(line.find_last_of("\\:") + 1));
    }
    EXPECT_EQ(start, t.size()); // every line ends in CR LF
    return r;
}

TEST(BookFiles, AFolderGivesPagesInNaturalOrderBetweenTheMarkers) {
    TTempFolder dir;
    // The files are written out of order and with mixed capitals, so the expected order cannot
    // come from the order of creation.
    for (const char* n : {"page10.htm", "page2.htm", "page1.htm", "notes.TXT", "bookend.htm",
                          "bookbegin.htm", "cover.gif", "a.css", ".hidden.htm"})
        dir.Write(n, std::string("content of ") + n);
    // The expected lists below have no inner.gif: nothing in this folder refers to it, and it lies
    // in a subfolder.
    dir.Write("pictures/inner.gif", "not packed");
    const TBookFiles book = CollectBook(dir.Path(), "Book.rea");
    EXPECT_EQ(Names(book), (std::vector<std::string>{"Book.rea", "bookbegin.htm", "notes.TXT",
                                                     "page1.htm", "page2.htm", "page10.htm",
                                                     "bookend.htm", "a.css", "cover.gif"}));
    // The page list names the same members in the same order as Files, except itself.
    EXPECT_EQ(ListNames(book),
              (std::vector<std::string>{"bookbegin.htm", "notes.TXT", "page1.htm", "page2.htm",
                                        "page10.htm", "bookend.htm", "a.css", "cover.gif"}));
    // The four are notes.TXT, page1.htm, page2.htm and page10.htm. The two markers are members but
    // do not count as pages.
    EXPECT_EQ(book.PageCount, 4);
    int64_t total = 0;
    for (const TBookFile& f : book.Files)
        total += f.Size;
    // The total includes the page list, which is Files[0] and has no file on disk; its size is
    // that of the text made for it.
    EXPECT_EQ(book.TotalSize, total);
    EXPECT_EQ(book.Files[0].Size, static_cast<int64_t>(book.PageListText.size()));
    // Stored names are full Windows paths.
    for (const TBookFile& f : book.Files) {
        EXPECT_EQ(f.StoredName[1], ':') << f.StoredName;
        EXPECT_EQ(f.StoredName.find('/'), std::string::npos) << f.StoredName;
        // The last Name.size() + 1 characters must be a backslash and the name: for page1.htm, the
        // last 10 characters are \page1.htm.
        EXPECT_EQ(f.StoredName.substr(f.StoredName.size() - f.Name.size() - 1), "\\" + f.Name);
    }
}

TEST(BookFiles, APageListGivesTheReadingOrderAndTheFolderTheRest) {
    TTempFolder dir;
    for (const char* n : {"intro.htm", "zeta.htm", "alpha.htm", "bookbegin.htm", "logo.gif"})
        dir.Write(n, n);
    dir.Write("more/chapter.htm", "chapter");
    // The list mixes what the parser has to take: a # line, an empty line, leading spaces, and
    // both CR LF and bare LF. A page from a subfolder is named by its path, relative to the list's
    // folder.
    const auto list = dir.Write(
        "order.txt", "# reading order\r\nzeta.htm\r\n\r\n  more/chapter.htm\r\nintro.htm\n");
    const TBookFiles book = CollectBook(list, "B.rea");
    // alpha.htm is not in the list, so it follows the listed pages among the other files.
    // order.txt, the input itself, does not become a member.
    EXPECT_EQ(Names(book),
              (std::vector<std::string>{"B.rea", "bookbegin.htm", "zeta.htm", "chapter.htm",
                                        "intro.htm", "alpha.htm", "logo.gif"}));
    // The list names bookend.htm although the folder has no such file and Files has no such
    // member; bookbegin.htm exists and is in both.
    EXPECT_EQ(ListNames(book),
              (std::vector<std::string>{"bookbegin.htm", "zeta.htm", "chapter.htm", "intro.htm",
                                        "bookend.htm", "alpha.htm", "logo.gif"}));
}

TEST(BookFiles, BadInputIsRefusedWithItsReason) {
    struct TCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string input; // relative to the folder; empty: the folder
        std::string message;
    };
    // A marker does not help to reach two pages, so the second case finds 1. The cases under the
    // #ifndef need a file system that can hold two names differing only in case, or a colon or
    // backslash inside a name, which Windows does not offer.
    const TCase cases[] = {
        {"no such folder", {}, "missing", "no such folder or page list"},
        {"one page only",
         {{"p1.htm", "x"}, {"bookbegin.htm", "b"}},
         "",
         "at least two pages, found 1"},
        {"a file named like the page list",
         {{"p1.htm", "x"}, {"p2.htm", "y"}, {"book.rea", "z"}},
         "",
         "same name for the reader"},
        {"a listed page that is missing",
         {{"p1.htm", "x"}, {"list", "p1.htm\ngone.htm\n"}},
         "list",
         "no such file"},
        {"a marker in a page list",
         {{"p1.htm", "x"}, {"p2.htm", "x"}, {"list", "bookbegin.htm\np1.htm\np2.htm\n"}},
         "list",
         "marks the book's start or end"},
        {"a page listed twice",
         {{"p1.htm", "x"}, {"list", "p1.htm\np1.htm\n"}},
         "list",
         "same name for the reader"},
#ifndef _WIN32
        {"names equal but for case",
         {{"p1.htm", "x"}, {"P1.HTM", "y"}, {"p2.htm", "z"}},
         "",
         "same name for the reader"},
        {"a colon in a file name", {{"p1.htm", "x"}, {"p:2.htm", "y"}}, "", "folder separator"},
        {"a backslash in a file name",
         {{"p1.htm", "x"}, {"p\\2.htm", "y"}},
         "",
         "folder separator"},
        {"a name that is not ASCII",
         {{"p1.htm", "x"}, {"p\xC3\xA9.htm", "y"}},
         "",
         "not plain ASCII"},
#endif
    };
    for (const TCase& c : cases) {
        // A new folder for each case keeps the files of one from changing the outcome of the next.
        TTempFolder dir;
        for (const auto& [name, text] : c.files)
            dir.Write(name, text);
        try {
            CollectBook(c.input.empty() ? dir.Path() : dir / c.input, "Book.rea");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EPackError& e) {
            // Matching a part leaves the message free to carry more around it, such as file names.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(BookFiles, ThePackersOwnFilesAreNeverMembers) {
    TTempFolder dir;
    for (const char* n : {"p1.htm", "p2.htm", "Book.exe", "Book.exe.partial", "Old.EXE.Partial"})
        dir.Write(n, n);
    // Old.EXE.Partial is deliberately not in skip: it has to be left out for its ending alone,
    // whatever the case of its letters.
    const std::vector<std::filesystem::path> skip = {dir / "Book.exe", dir / "Book.exe.partial"};
    EXPECT_EQ(Names(CollectBook(dir.Path(), "Book.rea", skip)),
              (std::vector<std::string>{"Book.rea", "p1.htm", "p2.htm"}));
    EXPECT_TRUE(IsTemporaryFileName("a.PARTIAL"));
    // The ending needs its dot, and it must be the last one in the name.
    EXPECT_FALSE(IsTemporaryFileName("partial"));
    EXPECT_FALSE(IsTemporaryFileName("a.partial.htm"));

    // A page list may not name them either, even before the first build.
    struct {
        std::string line, message;
    } cases[] = {
        {"Book.exe", "is the book being written, not a page"},
        {"./Book.exe.partial", "is a temporary file of duoleaf-pack, not a page"},
        {"Old.EXE.Partial", "is a temporary file of duoleaf-pack, not a page"},
        {"New.exe", "is the book being written, not a page"},
    };
    for (auto& c : cases) {
        // Two good pages surround the line under test, so a refusal cannot come from having too
        // few pages. The same file is overwritten on each round.
        const auto list = dir.Write("order.txt", "p1.htm\n" + c.line + "\np2.htm\n");
        try {
            // New.exe is never written to the folder, so its message must come from the skip
            // argument, ahead of any complaint that the file does not exist.
            CollectBook(list, "Book.rea",
                        c.line == "New.exe" ? std::vector{dir / "New.exe"} : skip);
            ADD_FAILURE() << c.line << ": accepted";
        } catch (const EPackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.line << ": " << e.what();
        }
    }
}

} // namespace
