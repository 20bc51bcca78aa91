// duoleaf-pack as a publisher runs it: build, then list, extract and verify
// the book, with members of both kinds; exit codes and messages for bad
// input and damaged books; no half-written output after a failure. The
// book's layout is also checked field by field against the format.
#include "tools/duoleaf-pack/pack_commands.h"

#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/archive_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/random_bytes.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result of one run inside the test process: the exit status and both output streams as text,
// so a test can tell a message on the error stream from one on the normal stream.
struct TRun {
    int status;
    std::string out, err;
};

// A build that names no reader writes the archive alone here: these tests
// read books back with the tool and need no program in front.
TRun Pack(std::vector<std::string> args, const fs::path& toolFolder = {}) {
    // The option goes right after "build", and just when the arguments name no reader and the test
    // gave no tool folder. A test of the reader search passes a folder, and one that names a
    // reader is left as it is, so neither gets an option it did not ask for. The empty check comes
    // first because args[0] must exist.
    if (!args.empty() && args[0] == "build" &&
        std::find(args.begin(), args.end(), "--reader") == args.end() && toolFolder.empty())
        args.insert(args.begin() + 1, "--archive-only");
    std::ostringstream out, err;
    const int status = RunDuoleafPack(args, out, err, false, toolFolder);
    return {status, out.str(), err.str()};
}

// A stand-in for the duoleaf reader: a program that carries its mark.
std::string ReaderBytes(unsigned seed) {
    // The mark lies between two runs of random bytes, about 3000 bytes in, so it has to be
    // searched for. Different seeds give readers that differ from their first bytes on, which lets
    // a test tell from a book's start which reader it was built on.
    return "MZ" + Random(3000, seed) + DuoleafReaderMark + Random(500, seed + 1);
}

// A small book: pages, a text page, a picture of random bytes over several
// blocks and chunks, an empty file.
struct TSampleBook {
    // The sizes are chosen around the 16384-byte block. page2.htm has 70019 bytes, four full
    // blocks and one of 4483, and shrinks well; photo.jpg has 100000, six full blocks and one of
    // 1696, and does not shrink. empty.css has no block at all.
    TSampleBook() {
        files = {
            {"bookbegin.htm", "<html><body>Start</body></html>"},
            {"page1.htm", "<p>One <a href=\"page2.htm#x\">next</a></p>"},
            {"page2.htm", std::string(70000, 'w') + "<a name=\"x\">end</a>"},
            {"page3.txt", "plain text page\r\n"},
            {"bookend.htm", "<p>End</p>"},
            {"photo.jpg", Random(100000, 5)},
            {"empty.css", ""},
        };
        for (const auto& [name, text] : files)
            dir.Write("book/" + name, text);
    }
    // Only this subfolder is packed. Books and extracted files go beside it in dir, so they do not
    // become members of a later build.
    fs::path Folder() const { return dir / "book"; }
    TTempFolder dir;
    // Name and contents of each file as written, kept to compare with what comes back out of a
    // book.
    std::vector<std::pair<std::string, std::string>> files;
};

// Runs the whole round once with each compression, since the two store their blocks under
// different tags and restore them by different code.
TEST(PackCommands, BuildThenExtractEveryFileByteForByte) {
    for (bool lzrw : {false, true}) {
        TSampleBook book;
        const std::string exe = (book.dir / "Sample.exe").string();
        std::vector<std::string> args = {"build", book.Folder().string(), "-o", exe};
        if (lzrw) args.push_back("--lzrw");
        const TRun built = Pack(args);
        ASSERT_EQ(built.status, 0) << built.err;
        // The eighth file is the page list that the build adds to the seven of the folder. The
        // three pages are page1.htm, page2.htm and page3.txt; the cover and the end page are not
        // counted.
        EXPECT_NE(built.out.find("8 files, 3 pages"), std::string::npos) << built.out;

        for (const auto& [name, text] : book.files) {
            const std::string to = (book.dir / ("out-" + name)).string();
            // The folder in front of the name is not one the book holds. A file is found by what
            // follows the last backslash, so a wrong folder must make no difference.
            const TRun r = Pack({"extract", exe, "C:\\Elsewhere\\" + name, "-o", to});
            EXPECT_EQ(r.status, 0) << name << r.err;
            // Comparing inside EXPECT_TRUE makes a mismatch print the file's name and the
            // compression instead of 100000 raw bytes.
            EXPECT_TRUE(ReadAll(to) == text) << name << (lzrw ? " (LZRW1-KH)" : " (zlib)");
        }
        const TRun verified = Pack({"verify", exe});
        EXPECT_EQ(verified.status, 0) << verified.err;
        EXPECT_NE(verified.out.find("all restored"), std::string::npos);

        const TRun listed = Pack({"list", exe});
        EXPECT_EQ(listed.status, 0);
        // The listing shows each member's compression tag. The tag of the chosen method must be
        // there and the other one absent, which proves that --lzrw reached the members and that no
        // member fell back to the other method.
        EXPECT_NE(listed.out.find(lzrw ? "ECS" : "EC2"), std::string::npos);
        EXPECT_EQ(listed.out.find(lzrw ? "EC2" : "ECS"), std::string::npos);
        EXPECT_NE(listed.out.find("\\Sample.rea"), std::string::npos);

        // The page list is a member like the others, named after the book. It is asked for here in
        // another letter case, and "-o -" sends it to the output stream instead of a file.
        const TRun list = Pack({"extract", exe, "sample.REA", "-o", "-"});
        EXPECT_EQ(list.status, 0);
        // Cuts the first line out of the list and drops its folder. With "C:\Book\bookbegin.htm"
        // the line break is at 21 and the last backslash before it at 7, so the text from 8 on
        // remains.
        EXPECT_EQ(list.out.substr(0, list.out.find("\r\n"))
                      .substr(list.out.find_last_of('\\', list.out.find("\r\n")) + 1),
                  "bookbegin.htm");
    }
}

// Status 1 means that the archive was read to its proper end and has no such file. Status 2 means
// that the tool could not find out, or could not read what it found.
TEST(PackCommands, ExtractExitCodes) {
    TSampleBook book;
    const std::string exe = (book.dir / "B.exe").string();
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe}).status, 0);
    const std::string bytes = ReadAll(exe);
    // Damaged copies: cut inside the photo's blocks, and a plain file.
    const size_t photoAt = bytes.find("photo.jpg");
    ASSERT_NE(photoAt, std::string::npos);
    // The cut falls inside the photo's first block: random bytes do not shrink, so that block
    // alone is 16384 bytes long. The last four bytes are put back because they hold the archive's
    // offset, without which the archive could not be found. The members before the photo stay
    // whole, so page1.htm must still extract.
    const auto damaged = book.dir.Write("Damaged.exe", bytes.substr(0, photoAt + 5000) +
                                                           bytes.substr(bytes.size() - 4));
    // The last four of its 30 bytes, " all", read as an offset of about 1.8 billion, far past the
    // end of the file.
    const auto plain = book.dir.Write("Plain.exe", "MZ this carries no book at all");
    // The end marker dropped: the archive stops after its last member (it
    // starts at offset 4, so the trailer reads as a name length).
    const auto unended = book.dir.Write("Unended.exe", "MZ!!" + bytes.substr(0, bytes.size() - 8) +
                                                           std::string("\4\0\0\0", 4));

    // The pairs to compare are the names that are not in the book. In the whole book the answer is
    // 1; in the damaged and the unended one it is 2, because the file might have stood in the part
    // that is lost. "book/page1.htm" is not found since a forward slash does not separate folders
    // here.
    struct {
        std::string exe, name;
        int status;
        std::string message;
    } cases[] = {
        {exe, "page1.htm", 0, ""},
        {exe, "PAGE3.TXT", 0, ""},
        {exe, "nothing.htm", 1, "no file named \"nothing.htm\""},
        {exe, "book/page1.htm", 1, "no file named \"book/page1.htm\""},
        {damaged.string(), "photo.jpg", 2, "Cannot read file"},
        {damaged.string(), "not-there.htm", 2, "Cannot read file"},
        {damaged.string(), "page1.htm", 0, ""},
        {plain.string(), "page1.htm", 2, "Cannot read archive"},
        {unended.string(), "photo.jpg", 0, ""},
        {unended.string(), "not-there.htm", 2,
         "Unended.exe: damaged archive: it ends before its end marker"},
        {(book.dir / "absent.exe").string(), "page1.htm", 2, "no such file"},
    };
    for (auto& c : cases) {
        const fs::path to = book.dir / "extracted.bin";
        // An output left by the case before would make the check for a missing file fail, or hide
        // that nothing was written.
        fs::remove(to);
        const TRun r = Pack({"extract", c.exe, c.name, "-o", to.string()});
        EXPECT_EQ(r.status, c.status) << c.exe << " " << c.name << ": " << r.err;
        // An empty message is found at position 0 of any text, so for the successful cases the
        // status and the output file decide.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The output must exist exactly when the status is 0: a failed extract leaves neither the
        // file nor its temporary form.
        EXPECT_EQ(fs::exists(to), c.status == 0) << c.name;
        EXPECT_FALSE(fs::exists(to.string() + ".partial"));
    }
}

// The new file takes its name from the argument, not from the book: the folder "x:\y\" is dropped
// and "Page3.TXT" keeps the letter case as typed, though the book stores page3.txt.
TEST(PackCommands, ExtractWithoutOutputWritesTheFileNameInTheCurrentFolder) {
    TSampleBook book;
    const std::string exe = (book.dir / "B.exe").string();
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe}).status, 0);
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked. Later tests would otherwise run in this test's temporary folder.
    const fs::path here = fs::current_path();
    fs::current_path(book.dir.Path());
    const TRun r = Pack({"extract", "B.exe", "x:\\y\\Page3.TXT"});
    fs::current_path(here);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(book.dir / "Page3.TXT"), "plain text page\r\n");
}

TEST(PackCommands, BadArgumentsAndInputsFailCleanly) {
    TSampleBook book;
    const std::string out = (book.dir / "Out.exe").string();
    const std::string folder = book.Folder().string();
    // A folder with a single page, one fewer than a book needs.
    book.dir.Write("one/page.htm", "only one");
    // Pack adds --archive-only to the build cases that name no reader, and the --sign and --icon
    // cases rely on that to meet "need a reader, not --archive-only". The list, extract and verify
    // cases name a book that does not exist, so their messages show that arguments are checked
    // before a book is opened. The texts of 256 bytes are one over the limit, and the empty one is
    // one under it.
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no command given"},
        {{"pack"}, "unknown command \"pack\""},
        {{"build", folder}, "needs -o"},
        {{"build", "-o", out}, "needs a folder or page list"},
        {{"build", folder, "-o", out, "--level", "10"}, "--level takes 0 to 9"},
        {{"build", folder, "-o", out, "--level"}, "--level needs a value"},
        {{"build", folder, "-o", out, "--fast"}, "unknown option \"--fast\""},
        {{"build", folder, folder, "-o", out}, "one folder or page list"},
        {{"build", (book.dir / "nowhere").string(), "-o", out}, "no such folder or page list"},
        {{"build", (book.dir / "one").string(), "-o", out}, "at least two pages"},
        {{"build", folder, "-o", out, "--reader", (book.dir / "no-reader.exe").string()},
         "no such file"},
        {{"build", folder, "-o", (book.dir / "no-folder" / "B.exe").string()},
         "Cannot create file"},
#ifdef __linux__
        // Write-only, also for root: the open's reason is passed on.
        {{"build", folder, "-o", out, "--reader", "/proc/sys/vm/drop_caches"},
         "cannot read: Permission denied"},
        {{"list", "/proc/sys/vm/drop_caches"}, "cannot read: Permission denied"},
#endif
        {{"list"}, "list takes one book"},
        {{"extract", out}, "extract takes a book and a file name"},
        {{"verify", out, out}, "verify takes one book"},
        {{"verify", out, "--trust"}, "--trust needs a value"},
        {{"build", folder, "-o", out, "--password-file", "p.txt"}, "go with --sign"},
        {{"build", folder, "-o", out, "--timestamp", "http://ts.example"}, "go with --sign"},
        {{"build", folder, "-o", out, "--sign", "c.p12"}, "need a reader, not --archive-only"},
        {{"build", folder, "-o", out, "--icon", "b.ico"}, "need a reader, not --archive-only"},
        {{"build", folder, "-o", out, "--author", "A\tB"}, "--author takes 1 to 255 bytes"},
        {{"build", folder, "-o", out, "--edition", ""}, "--edition takes 1 to 255 bytes"},
        {{"build", folder, "-o", out, "--publisher", std::string(256, 'p')},
         "--publisher takes 1 to 255 bytes"},
    };
    for (auto& c : cases) {
        const TRun r = Pack(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The same output name serves nearly all cases, so a file created by one of them would
        // show up at once and also in each case after it.
        EXPECT_FALSE(fs::exists(out)) << c.message;
        EXPECT_FALSE(fs::exists(out + ".partial")) << c.message;
    }
    // Help that is asked for is a success and goes to the normal output, with the usage text and
    // nothing else.
    const TRun help = Pack({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, DuoleafPackUsage);
}

// The book is built once, then a second build onto the same name fails. The first book must be
// there afterwards byte for byte, not removed or cut short.
TEST(PackCommands, AFailedBuildKeepsTheOldBook) {
    TSampleBook book;
    const fs::path exe = book.dir / "Keep.exe";
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe.string()}).status, 0);
    const std::string before = ReadAll(exe);
    // The list lies among the pages it names. The first two exist and the third does not, so the
    // failure comes from the missing page and not from a wrong folder.
    const auto list = book.dir.Write("book/order.lst", "page1.htm\npage2.htm\nlost.htm\n");
    const TRun r = Pack({"build", list.string(), "-o", exe.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("lost.htm\": no such file"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadAll(exe) == before);
    EXPECT_FALSE(fs::exists(exe.string() + ".partial"));
}

// The second build meets all the leavings at once: its own older output, its own temporary file
// and that of another book.
TEST(PackCommands, TheToolsOwnFilesAreNeverPacked) {
    TSampleBook book;
    // The output inside the folder being packed, an older book there, and
    // temporary files left by killed runs of this book and another.
    const fs::path exe = book.Folder() / "Own.exe";
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe.string()}).status, 0);
    book.dir.Write("book/Own.exe.partial", std::string(50000, 's'));
    // Written in capitals to show that the ending is recognised in either letter case.
    book.dir.Write("book/Other.EXE.PARTIAL", "left by a killed build of Other.exe");
    const TRun r = Pack({"build", book.Folder().string(), "-o", exe.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Still the seven sample files and the page list. If one of the three leavings were packed,
    // the count would be 9 or more.
    EXPECT_NE(r.out.find("8 files, 3 pages"), std::string::npos) << r.out;
    const TRun listed = Pack({"list", exe.string()});
    // A member's line ends with its stored name, so the line break in the search text limits the
    // match to a packed copy. The book's own name may stand elsewhere in the listing.
    EXPECT_EQ(listed.out.find("Own.exe\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("partial"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("PARTIAL"), std::string::npos) << listed.out;
    // The stale file of 50000 bytes had this build's own temporary name, so the build has to take
    // it over and clear it away.
    EXPECT_FALSE(fs::exists(exe.string() + ".partial"));
    EXPECT_EQ(Pack({"verify", exe.string()}).status, 0);
}

TEST(PackCommands, AnOutputNameTooLongForTheSystemSaysSo) {
    TSampleBook book;
    const std::string exe = (book.dir / "B.exe").string();
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe}).status, 0);
    // 251 characters: a good name, but not with ".partial" added.
    const std::string longName = (book.dir / (std::string(247, 'L') + ".exe")).string();
    for (const auto& args :
         {std::vector<std::string>{"build", book.Folder().string(), "-o", longName},
          std::vector<std::string>{"extract", exe, "page1.htm", "-o", longName}}) {
        const TRun r = Pack(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("the name is too long"), std::string::npos) << r.err;
    }
    // Collects what is left in the folder and compares it as a whole, so a stray file under any
    // name is noticed, not just the expected one.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(book.dir.Path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"B.exe", "book"}));
}

// A book laid by hand whose stored names and page list carry terminal
// escape sequences and bytes that are not ASCII.
TEST(PackCommands, ListAndVerifyPrintStoredNamesEscaped) {
    TTempFolder dir;
    // Carries an escape sequence that sets a window title, one that clears the screen, and the
    // byte 0x9B, which some terminals take as the start of a sequence by itself.
    const std::string hostile = "Z:\\b\\\x1b]0;owned\x07\x1b[2Jpage\x9b.htm";
    // The third name has no member, so verify must report it and thereby print its escape sequence
    // and its 0xFF byte.
    const std::string pageList =
        "Z:\\b\\bookbegin.htm\r\nZ:\\b\\p1.htm\r\nZ:\\b\\\x1b[5mgone\xff.htm\r\n"
        "Z:\\b\\p2.htm\r\nZ:\\b\\bookend.htm\r\n";
    // The last member has the same file name as the second but for letter case and folder. Since
    // lookup goes by file name and takes the first match, "again" cannot be reached and verify has
    // to say so.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"Z:\\b\\Evil.rea", pageList}, {"Z:\\b\\p1.htm", "one"},
        {"Z:\\b\\p2.htm", "two"},      {hostile, "x"},
        {"Z:\\c\\P1.HTM", "again"},
    };
    // The writer takes the total of the unpacked sizes when it is constructed, so the sum is
    // needed before the first member is added.
    int32_t total = 0;
    for (const auto& m : members)
        total += static_cast<int32_t>(m.second.size());
    const std::string exe = (dir / "Evil.exe").string();
    {
        // The block closes the file before the tool opens it by name, so that all bytes have been
        // written out by then.
        TFileStream f(exe, fmCreate);
        TArchiveWriter writer(f, total, static_cast<int32_t>(members.size()));
        for (const auto& [name, text] : members) {
            TMemoryStream data;
            data.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
            // Writing has left the position at the end of the stream. It goes back to the start so
            // that Add finds the text ahead of it.
            data.SetPosition(0);
            writer.Add(name, 0, data, mkZlib);
        }
        writer.Finish();
        // The offset is 0 because this archive starts at the first byte of the file, with no
        // program in front. It has to follow Finish, as it must be the last four bytes.
        WriteArchiveTrailer(f, 0);
    }
    const TRun listed = Pack({"list", exe});
    const TRun verified = Pack({"verify", exe});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // A byte outside printable ASCII becomes a backslash, an x and two capital hex digits, so 0x1B
    // prints as the four characters \x1B. The backslashes between folders stay single, which is
    // why two stand together here.
    EXPECT_NE(listed.out.find("  Z:\\b\\\\x1B]0;owned\\x07\\x1B[2Jpage\\x9B.htm\n"),
              std::string::npos)
        << listed.out;
    // Listing such a book succeeds, while verifying it fails: the page list names files that are
    // absent, and one member is hidden behind another.
    EXPECT_EQ(verified.status, 2);
    EXPECT_NE(verified.err.find("the page list names \"Z:\\b\\\\x1B[5mgone\\xFF.htm\""),
              std::string::npos)
        << verified.err;
    EXPECT_NE(verified.err.find("\"Z:\\c\\P1.HTM\" cannot be reached"), std::string::npos)
        << verified.err;
    // Covers both streams of both commands, so a message that prints a name without escaping it is
    // caught too. Reading the characters as unsigned keeps 0x9B at 155 rather than a negative
    // number.
    for (const std::string* text : {&listed.out, &listed.err, &verified.out, &verified.err})
        for (unsigned char c : *text)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

// --- the layout, field by field ---

class TBytes {
  public:
    // Keeps a reference and not a copy, so the string must live longer than the reader. Starting
    // at a given position lets a test read one field in the middle of a book.
    explicit TBytes(const std::string& s, size_t at = 0) : s_(s), at_(at) {}
    // Puts four bytes together with the lowest first, whatever the byte order of the machine: 00
    // 40 00 00 gives 16384. The value is built unsigned, so that shifting the top byte cannot
    // overflow, and turned into a signed one last because block lengths can be negative.
    int32_t I32() {
        EXPECT_LE(at_ + 4, s_.size());
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(s_[at_ + i])) << (8 * i);
        at_ += 4;
        return static_cast<int32_t>(v);
    }
    std::string Take(size_t n) {
        std::string r = s_.substr(at_, n);
        at_ += n;
        return r;
    }
    size_t At() const { return at_; }

  private:
    const std::string& s_;
    size_t at_;
};

// The room is exactly one block. A block that restores to more than 16384 bytes makes uncompress
// fail, so the size limit is checked here as well; a shorter one sets n, and the text is cut to
// it.
std::string Inflate(const std::string& z) {
    std::string out(16384, '\0');
    uLongf n = 16384;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                         reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())),
              Z_OK);
    out.resize(n);
    return out;
}

// Makes two kinds of trouble: a book whose name no longer fits its page list, and a block whose
// contents no longer fit their check value.
TEST(PackCommands, VerifyFindsWhatTheReaderWouldMiss) {
    TSampleBook book;
    const std::string exe = (book.dir / "V.exe").string();
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe}).status, 0);
    // The same book under another name has no page list of its name.
    fs::copy_file(exe, book.dir / "Renamed.exe");
    const TRun renamed = Pack({"verify", (book.dir / "Renamed.exe").string()});
    EXPECT_EQ(renamed.status, 2);
    EXPECT_NE(renamed.err.find("no page list \"Renamed.rea\""), std::string::npos) << renamed.err;
    // A flipped byte in the check value of page2.htm's first zlib block
    // (after the name come time, tag and the block's length).
    std::string bytes = ReadAll(exe);
    // The last occurrence is the member itself, as the page list near the front may hold the same
    // text. The name with its backslash has 10 characters, then come 4 bytes of time and 4 of tag,
    // which leads to the length of the first block.
    const size_t lengthAt = bytes.rfind("\\page2.htm") + 10 + 4 + 4;
    const int32_t length = TBytes(bytes, lengthAt).I32();
    // A length above zero means a zlib block. A stored block has no check value that could be
    // damaged.
    ASSERT_GT(length, 0);
    // A zlib stream ends with its Adler-32 check value, so the last byte of the block belongs to
    // that. With a length of 40 the block takes up lengthAt + 4 to lengthAt + 43, and the byte at
    // 43 is changed.
    bytes[lengthAt + 4 + length - 1] ^= 0x55;
    // The copy goes into another folder but keeps the name V.exe, so its page list V.rea is still
    // found and the block is what fails.
    const auto flippedExe = book.dir.Write("flipped/V.exe", bytes);
    const TRun flipped = Pack({"verify", flippedExe.string()});
    EXPECT_EQ(flipped.status, 2);
    EXPECT_NE(flipped.err.find("page2.htm\": Compression error"), std::string::npos) << flipped.err;
}

// Reads the file with TBytes and zlib alone, not with the archive code, so that a mistake shared
// by the writer and the reader of the tool would still show.
TEST(PackCommands, TheBookIsTheReaderFollowedByTheArchiveAndItsOffset) {
    TSampleBook book;
    const std::string reader = ReaderBytes(8);
    const auto readerPath = book.dir.Write("duoleaf.exe", reader);
    const std::string exe = (book.dir / "Laid.exe").string();
    ASSERT_EQ(Pack({"build", book.Folder().string(), "-o", exe, "--reader", readerPath.string(),
                    "--level", "9"})
                  .status,
              0);
    const std::string bytes = ReadAll(exe);
    ASSERT_EQ(bytes.substr(0, reader.size()), reader);
    // The last four bytes give the position where the archive starts. With a reader in front that
    // is the reader's size.
    TBytes trailer(bytes, bytes.size() - 4);
    EXPECT_EQ(trailer.I32(), static_cast<int32_t>(reader.size()));

    TBytes b(bytes, reader.size());
    const int32_t titleLength = b.I32();
    EXPECT_GT(titleLength, 0);
    b.Take(titleLength);
    // The two are read in the order written, as each declarator is complete before the next
    // begins: first the total of unpacked bytes, then the number of members.
    const int32_t totalSize = b.I32(), fileCount = b.I32();
    int64_t sum = 0;
    int count = 0;
    std::vector<std::string> names;
    for (;;) {
        const int32_t nameLength = b.I32();
        // A name length of zero stands where the next member would begin and ends the archive.
        if (nameLength == 0) break;
        ASSERT_GT(nameLength, 0);
        const std::string name = b.Take(nameLength);
        names.push_back(name.substr(name.find_last_of('\\') + 1));
        b.I32(); // file time
        // The tag is four bytes with a zero at the end. The explicit length keeps that zero, which
        // a plain literal would lose.
        ASSERT_EQ(b.Take(4), std::string("EC2\0", 4));
        std::string file;
        std::vector<size_t> pieces;
        // Each block has its length in front, and a zero length ends the member. The sign tells
        // the kind: above zero the bytes are zlib data, below zero they are stored as they are. A
        // full block of the photo has -16384; empty.css has just the zero.
        for (int32_t l; (l = b.I32()) != 0;) {
            ASSERT_LE(std::abs(l), 16384);
            const std::string block = b.Take(std::abs(l));
            const std::string piece = l > 0 ? Inflate(block) : block;
            if (l > 0) {
                EXPECT_LT(block.size(), piece.size()); // stored only when it does not shrink
            }
            pieces.push_back(piece.size());
            file += piece;
        }
        // Every block but the last must be full. Writing i + 1 < size instead of i < size - 1
        // matters for the empty file, where size - 1 would wrap round to a huge number.
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            EXPECT_EQ(pieces[i], 16384u) << name;
        if (!pieces.empty()) {
            EXPECT_GT(pieces.back(), 0u);
            EXPECT_LE(pieces.back(), 16384u);
        }
        // The page list has no entry in the sample, so its text is not compared here; its size
        // still counts in the sum below.
        for (const auto& [n, text] : book.files)
            if (n == names.back()) {
                EXPECT_TRUE(file == text) << n;
            }
        sum += static_cast<int64_t>(file.size());
        ++count;
    }
    // The walk must end exactly in front of the offset, which leaves no room for bytes that belong
    // to no member.
    EXPECT_EQ(b.At(), bytes.size() - 4); // end marker, then the trailer
    // The total in the header counts unpacked sizes and includes the page list, as does the number
    // of files.
    EXPECT_EQ(totalSize, sum);
    EXPECT_EQ(fileCount, count);
    // The order is the page list, the cover, the pages by name, the end page, and then the other
    // files by name.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Laid.rea", "bookbegin.htm", "page1.htm", "page2.htm",
                                        "page3.txt", "bookend.htm", "empty.css", "photo.jpg"}));
}

} // namespace

namespace {

// Without --reader the tool takes duoleaf.exe from beside itself, else from
// where the build tree puts it; a program that is not duoleaf, or a book,
// is refused, and so is a build with no reader at all unless it asks for
// the archive alone.
TEST(PackCommands, TheReaderIsFoundByDefaultAndMustBeDuoleaf) {
    TSampleBook book;
    const std::string folder = book.Folder().string();
    const std::string exe = (book.dir / "R.exe").string();
    // A build tree: build/native/tools/duoleaf-pack and build/win32/duoleaf/app.
    const fs::path tool = book.dir / "build" / "native" / "tools" / "duoleaf-pack";
    // The folder exists but holds no reader, and the win32 branch is not there yet, so both places
    // are searched in vain.
    fs::create_directories(tool);
    TRun none = Pack({"build", folder, "-o", exe}, tool);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("give --reader <duoleaf.exe>"), std::string::npos) << none.err;
    // The message names the full path that was tried, so the user can see where the file was
    // expected.
    EXPECT_NE(none.err.find((tool / "duoleaf.exe").string()), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(exe));

    const std::string inTree = ReaderBytes(20), beside = ReaderBytes(30);
    book.dir.Write("build/win32/duoleaf/app/duoleaf.exe", inTree);
    TRun found = Pack({"build", folder, "-o", exe}, tool);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("onto " + (book.dir / "build" / "win32").string()), std::string::npos)
        << found.out;
    EXPECT_EQ(ReadAll(exe).substr(0, inTree.size()), inTree);
    // Now both places hold a reader, and the one beside the tool has to win.
    book.dir.Write("build/native/tools/duoleaf-pack/duoleaf.exe", beside);
    ASSERT_EQ(Pack({"build", folder, "-o", exe}, tool).status, 0);
    EXPECT_EQ(ReadAll(exe).substr(0, beside.size()), beside);
    EXPECT_EQ(Pack({"verify", exe}).status, 0);

    // Asked for, the archive alone; said so.
    TRun alone = Pack({"build", folder, "-o", exe, "--archive-only"}, tool);
    EXPECT_EQ(alone.status, 0);
    EXPECT_NE(alone.out.find("the archive alone, it is no program"), std::string::npos);
    // With no program in front the file starts with the archive itself, whose first field is the
    // length of the title: 7 for "duoleaf".
    EXPECT_EQ(ReadAll(exe).substr(0, 4), std::string("\x07\0\0\0", 4)); // "duoleaf" title

    // A book made on the reader found beside the tool.
    ASSERT_EQ(Pack({"build", folder, "-o", exe, "--reader",
                    (book.dir / "build/native/tools/duoleaf-pack/duoleaf.exe").string()})
                  .status,
              0);
    // Each program passes one check more than the one before it. The second starts with "MZ" but
    // lacks the mark; the third has both and is refused for the archive it carries. That is why
    // exe had to be rebuilt on a reader just above.
    struct {
        std::string what, program, message;
    } refused[] = {
        {"not a program", "plain text", "is not a Windows program"},
        {"another program", "MZ" + Random(5000, 40), "is not the duoleaf reader"},
        {"a book", ReadAll(exe), "is a duoleaf book already"},
    };
    const std::string before = ReadAll(exe);
    for (const auto& c : refused) {
        const auto program = book.dir.Write("other.exe", c.program);
        TRun r = Pack({"build", folder, "-o", exe, "--reader", program.string()});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // The output name already holds a good book, and a refused reader must leave it as it was.
        EXPECT_EQ(ReadAll(exe), before) << c.what;
    }
    // Pack sees --reader and adds nothing, so both options come from this line. x.exe does not
    // exist: the clash is reported, not the missing file.
    TRun both = Pack({"build", folder, "-o", exe, "--archive-only", "--reader", "x.exe"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("exclude each other"), std::string::npos) << both.err;
}

TEST(PackCommands, TitleAndOrderOptions) {
    TSampleBook book;
    const std::string folder = book.Folder().string();
    const std::string exe = (book.dir / "T.exe").string();
    ASSERT_EQ(Pack({"build", folder, "-o", exe, "--title", "The Lantern Keeper"}).status, 0);
    TRun listed = Pack({"list", exe});
    EXPECT_NE(listed.out.find("title \"The Lantern Keeper\""), std::string::npos) << listed.out;
    // The links run against the order of names, page3.txt before page1.htm, so the two orders
    // cannot be confused.
    book.dir.Write("book/index.html", "<a href=\"page3.txt\">3</a><a href=\"page1.htm\">1</a>");
    ASSERT_EQ(Pack({"build", folder, "-o", exe, "--order", "links"}).status, 0);
    TRun list = Pack({"extract", exe, "T.rea", "-o", "-"});
    // After the cover comes index.html, then the pages in the order it links them, then page2.htm,
    // which page1.htm links to. By name, page1.htm and page2.htm would stand before page3.txt. The
    // end page stays last.
    EXPECT_NE(list.out.find("bookbegin.htm\r\nC:\\Book\\index.html\r\nC:\\Book\\page3.txt\r\n"
                            "C:\\Book\\page1.htm\r\nC:\\Book\\page2.htm\r\nC:\\Book\\bookend.htm"),
              std::string::npos)
        << list.out;
    // A page list fixes the order already, so asking for link order as well is refused and not
    // ignored.
    const auto pageList = book.dir.Write("book/order.lst", "page1.htm\npage2.htm\n");
    struct {
        std::vector<std::string> args;
        std::string message;
    } bad[] = {
        {{"build", folder, "-o", exe, "--order", "size"}, "--order takes names or links"},
        {{"build", pageList.string(), "-o", exe, "--order", "links"}, "a page list gives its own"},
        {{"build", folder, "-o", exe, "--title", ""}, "--title takes 1 to 255"},
        {{"build", folder, "-o", exe, "--title", std::string(256, 't')}, "--title takes 1 to 255"},
        {{"build", folder, "-o", exe, "--title", "bell\x07"}, "printable ASCII"},
    };
    for (const auto& c : bad) {
        TRun r = Pack(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
