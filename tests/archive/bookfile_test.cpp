// TBookFileStream against the file's own bytes: reads at every kind of
// position and length (in the buffer, across its end, after a seek, longer
// than a block, past the end of the file), system reads only on a miss,
// the read-only refusals, and a restore through it.
#include "duoleaf/archive/bookfile.h"

#include <gtest/gtest.h>

#include "duoleaf/archive/backup.h"
#include "tests/support/archive_builder.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_folder.h"

#include <random>
#include <string>

namespace {

TEST(BookFile, ReadsWhatTheFileHoldsWhereverItIsRead) {
    TTempFolder folder("duoleaf-bookfile");
    const std::string data = Random(300000, 1);
    const std::string path = folder.Write("book.exe", data).string();
    TBookFileStream f(path);
    EXPECT_EQ(f.Size(), int64_t(data.size()));
    std::mt19937 g(2);
    std::string got;
    for (int i = 0; i < 3000; ++i) {
        // Mostly small reads near the last one, as a walk makes them.
        int64_t at =
            g() % 4 == 0 ? int64_t(g() % (data.size() + 10)) : f.Position() + int64_t(g() % 20000);
        const int32_t n = g() % 8 == 0 ? int32_t(g() % 70000) : int32_t(g() % 40);
        EXPECT_EQ(f.Seek(at, soBeginning), at);
        got.assign(size_t(n), '\0');
        const int64_t expected =
            std::max<int64_t>(0, std::min<int64_t>(n, int64_t(data.size()) - at));
        ASSERT_EQ(f.Read(got.data(), n), expected) << at << " " << n;
        if (expected > 0) {
            ASSERT_EQ(got.substr(0, size_t(expected)), data.substr(size_t(at), size_t(expected)));
        }
        EXPECT_EQ(f.Position(), at + expected);
    }
    EXPECT_EQ(f.Seek(-5, soEnd), int64_t(data.size()) - 5);
    EXPECT_EQ(f.Seek(-10, soBeginning), int64_t(data.size()) - 5); // refused
    EXPECT_TRUE(f.LastError().empty());
}

TEST(BookFile, SeeksAndReadsInsideTheBufferCostNoSystemCall) {
    TTempFolder folder("duoleaf-bookfile");
    const std::string data = Random(4 * size_t{BookFileBuffer}, 3);
    TBookFileStream f(folder.Write("book.exe", data).string());
    char b[16];
    f.SetPosition(1000);
    f.ReadBuffer(b, 4); // a miss after a seek: a window of its own
    EXPECT_EQ(f.SystemReads(), 1);
    for (int64_t at = 1000; at < 1000 + BookFileWindow - 16; at += 300) {
        f.SetPosition(at);
        f.ReadBuffer(b, 16);
    }
    EXPECT_EQ(f.SystemReads(), 1);
    // Reading on past the window fills the whole buffer, then reads in it.
    const int64_t filled = 1000 + BookFileWindow;
    f.SetPosition(filled);
    f.ReadBuffer(b, 8);
    EXPECT_EQ(f.SystemReads(), 2);
    f.SetPosition(filled + BookFileBuffer - 8);
    f.ReadBuffer(b, 8);
    EXPECT_EQ(f.SystemReads(), 2);
    // A block's worth goes straight to the caller, once.
    std::string big(40000, '\0');
    const int64_t far = 3 * int64_t{BookFileBuffer};
    f.SetPosition(far);
    f.ReadBuffer(big.data(), 40000);
    EXPECT_EQ(big, data.substr(size_t(far), 40000));
    EXPECT_EQ(f.SystemReads(), 3);
    // A hop over a block past the buffer's end, as a walk passing over a
    // member makes, fills a whole buffer again ...
    const int64_t hop = filled + BookFileBuffer + 16388;
    f.SetPosition(hop);
    f.ReadBuffer(b, 4);
    EXPECT_EQ(f.SystemReads(), 4);
    f.SetPosition(hop + BookFileBuffer - 4);
    f.ReadBuffer(b, 4);
    EXPECT_EQ(std::string(b, 4), data.substr(size_t(hop + BookFileBuffer - 4), 4));
    EXPECT_EQ(f.SystemReads(), 4);
    // ... and a jump back reads a window only.
    f.SetPosition(100);
    f.ReadBuffer(b, 4);
    f.SetPosition(100 + BookFileWindow);
    f.ReadBuffer(b, 4);
    EXPECT_EQ(std::string(b, 4), data.substr(size_t(100 + BookFileWindow), 4));
    EXPECT_EQ(f.SystemReads(), 6);
}

// Passing over stored members seeks over every block: the stream reads a
// buffer at a time, not once per block.
TEST(BookFile, AWalkOverStoredMembersReadsABufferAtATime) {
    TTempFolder folder("duoleaf-bookfile");
    std::vector<TArchiveFile> files = {{"c:\\b\\Book.rea", "c:\\b\\last.htm\r\n"}};
    for (int i = 0; i < 24; ++i)
        files.push_back({"c:\\b\\f" + std::to_string(i) + ".bin", Random(200000, 40 + i), true});
    files.push_back({"c:\\b\\last.htm", "<p>the last page</p>"});
    const std::string exe = BookExecutable(ProgramBytes(), ArchiveOf(files));
    const std::string path = folder.Write("Book.exe", exe).string();
    TBookFileStream book(path);
    const uint32_t offset = ReadArchiveOffset(book);
    const int64_t before = book.SystemReads();
    TBackupFile walk;
    TMemoryStream out;
    book.SetPosition(offset);
    ASSERT_TRUE(walk.RestoreFileToStream(book, out, "last.htm"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Memory()), size_t(out.Size())),
              "<p>the last page</p>");
    const int64_t blocks = int64_t{24} * (200000 / 16384 + 1);
    const int64_t buffers = int64_t(exe.size()) / BookFileBuffer + 1;
    // The header's window, the page list's read-ahead, one fill per buffer
    // passed and the last member's read-ahead.
    EXPECT_LE(book.SystemReads() - before, buffers + 4) << blocks << " blocks";
}

TEST(BookFile, IsReadOnlyAndSaysWhyItCannotOpen) {
    TTempFolder folder("duoleaf-bookfile");
    const std::string path = folder.Write("book.exe", "MZ data").string();
    TBookFileStream f(path);
    EXPECT_EQ(f.Write("x", 1), 0);
    EXPECT_THROW(f.SetSize(2), EStreamError);
    EXPECT_EQ(f.Size(), 7);
    try {
        TBookFileStream missing((folder / "missing.exe").string());
        ADD_FAILURE() << "opened a missing file";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file \""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("missing.exe\": "), std::string::npos) << e.what();
    }
}

// The reader's path: the executable's stream, its archive offset, restores
// with the index, as through the C library's stream.
TEST(BookFile, RestoresAsTheLibraryStreamDoes) {
    TTempFolder folder("duoleaf-bookfile");
    std::vector<TArchiveFile> files = {{"c:\\b\\Book.rea", "c:\\b\\a.htm\r\nc:\\b\\z.gif\r\n"}};
    for (int i = 0; i < 40; ++i)
        files.push_back(
            {"c:\\b\\f" + std::to_string(i) + ".bin", Random(30000, 10 + i), i % 3 == 0});
    files.push_back({"c:\\b\\z.gif", Random(70000, 99)});
    const std::string path =
        folder.Write("Book.exe", BookExecutable(ProgramBytes(), ArchiveOf(files))).string();
    TBookFileStream book(path);
    TFileStream library(path, fmOpenRead);
    const uint32_t offset = ReadArchiveOffset(book);
    EXPECT_EQ(offset, ReadArchiveOffset(library));
    TBackupFile indexed, walk;
    indexed.UseMemberIndex = true;
    for (const char* name : {"z.gif", "book.rea", "f7.bin", "F39.BIN", "none"}) {
        TMemoryStream a, b;
        book.SetPosition(offset);
        library.SetPosition(offset);
        const bool ok = indexed.RestoreFileToStream(book, a, name);
        EXPECT_EQ(ok, walk.RestoreFileToStream(library, b, name)) << name;
        EXPECT_EQ(a.Size(), b.Size()) << name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(a.Memory()), size_t(a.Size())),
                  std::string(reinterpret_cast<char*>(b.Memory()), size_t(b.Size())))
            << name;
    }
}

} // namespace
