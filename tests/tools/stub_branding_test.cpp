// Branded and signed duoleaf books, as a publisher makes them: the win32
// duoleaf.exe with an icon and file properties, signed with a throw-away
// certificate made by openssl. Checked by others' tools (osslsigncode
// verify, icoutils' wrestool) and read back page by page with the reader's
// own archive code. Without the win32 duoleaf.exe, openssl, osslsigncode
// or wrestool (under wine there are none of the last three) the tests are
// skipped.
#include "tools/duoleaf-pack/pack_commands.h"
#include "tools/duoleaf-pack/stub_branding.h"

#include "base/Classes.h"
#include "duoleaf/archive/backup.h"
#include "tools/booksign/runtool.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int status;
    std::string out, err;
};

// Passes the arguments on unchanged. Branding and signing need a program in front, so the builds
// here name a reader themselves.
TRun Pack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunDuoleafPack(args, out, err);
    return {status, out.str(), err.str()};
}

// Low byte first, as Windows files have it: 0x1234 becomes 34 12. Put32 builds on this and puts
// the low half first.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// An .ico file of square 32-bit pictures of the given sizes, each a
// device-independent bitmap of one colour with its mask.
std::string IconFile(const std::vector<uint8_t>& sizes) {
    // The pictures are built before the directory, because each directory entry needs the length
    // of its picture.
    std::vector<std::string> pictures;
    for (const uint8_t w : sizes) {
        std::string b;
        Put32(b, 40);
        Put32(b, w);
        // The header gives twice the real height, since the colours and the mask count as one
        // bitmap: 32 for a picture of 16 rows.
        Put32(b, 2u * w); // the picture and its mask
        Put16(b, 1);
        Put16(b, 32);
        // Compression, image size, two resolutions and two colour counts, which may all be zero in
        // an uncompressed 32-bit bitmap.
        for (int i = 0; i < 6; ++i)
            Put32(b, 0);
        for (int i = 0; i < w * w; ++i)
            b += std::string("\x20\x60\xC0\xFF", 4);
        // The mask has one bit for each pixel, with rows filled up to four bytes. A width of 48
        // needs 2 units, 8 bytes a row and 384 in all; a width of 16 needs 4 a row and 64 in all.
        b += std::string(size_t((w + 31) / 32 * 4) * w, '\0');
        pictures.push_back(b);
    }
    std::string ico;
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, static_cast<uint16_t>(sizes.size()));
    // The first picture follows the 6-byte header and one 16-byte entry for each picture. For the
    // sizes 16, 32 and 48 the pictures start at 54, 1182 and 5446.
    uint32_t at = 6 + 16 * static_cast<uint32_t>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        ico += static_cast<char>(sizes[i]);
        ico += static_cast<char>(sizes[i]);
        ico += std::string(2, '\0');
        Put16(ico, 1);
        Put16(ico, 32);
        Put32(ico, static_cast<uint32_t>(pictures[i].size()));
        Put32(ico, at);
        at += static_cast<uint32_t>(pictures[i].size());
    }
    for (const std::string& p : pictures)
        ico += p;
    return ico;
}

// Right for ASCII alone, where the high byte of each unit is zero: "Ab" becomes 41 00 62 00.
// Version resources keep their texts in this form.
std::string Utf16Le(const std::string& ascii) {
    std::string s;
    for (const char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Distinct enough to be searched for in the tool's output, where it must not appear.
const char* const kPassword = "pack-Secret-9";

// Gives each test a fresh folder with a sample book, an icon and a key pair of its own, so no test
// depends on files that another has changed.
class SignedBook : public ::testing::Test {
  protected:
    void SetUp() override {
        // The loop goes on after a hit, so when both places have a build the later one, under the
        // source folder, is used.
        for (const char* dir : {EBOOK_BINARY_DIR, EBOOK_SOURCE_DIR "/build/win32"}) {
            const fs::path p = fs::path(dir) / "duoleaf" / "app" / "duoleaf.exe";
            // With the error code a folder that does not exist counts as no hit and does not
            // throw.
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) reader = p.string();
        }
        // Skipping in SetUp returns from it and keeps the test body from running, so the bodies
        // can rely on all members being filled.
        if (reader.empty()) GTEST_SKIP() << "no win32 build of duoleaf.exe";
        // What counts is whether the tool could be started; its exit code for --version is not
        // looked at.
        for (const char* tool : {"osslsigncode", "wrestool", "openssl"})
            if (!RunTool(tool, {"--version"}).Started) GTEST_SKIP() << "no " << tool;
        passFile = t.Write("password.txt", kPassword).string();
        cert = (t / "cert.pem").string();
        p12 = (t / "cert.p12").string();
        // The certificate is signed with its own key, so it is its own root. That is why the tests
        // can pass the same file as the authority to osslsigncode and to --trust.
        const TToolRun req = RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                 "-keyout", (t / "key.pem").string(), "-out", cert,
                                                 "-days", "2", "-subj", "/CN=Harbour Books test"});
        ASSERT_EQ(req.ExitCode, 0) << req.Output;
        // Packs key and certificate into the one file that --sign takes. The password is read from
        // a file, the same one the tool is given later.
        const TToolRun p = RunTool("openssl", {"pkcs12", "-export", "-out", p12, "-inkey",
                                               (t / "key.pem").string(), "-in", cert, "-passout",
                                               "file:" + passFile});
        ASSERT_EQ(p.ExitCode, 0) << p.Output;
        pages = {
            {"bookbegin.htm", "<p>Cover</p>"},
            {"page1.htm", "<p>One <a href=\"page2.htm\">next</a></p>"},
            {"page2.htm", std::string(40000, 'q') + "<p>Two</p>"},
            {"bookend.htm", "<p>End</p>"},
        };
        for (const auto& [name, text] : pages)
            t.Write("book/" + name, text);
        icon = t.Write("book.ico", IconFile({16, 32, 48})).string();
    }

    // Builds Book.exe (or name) with branding and signing options.
    TRun Build(const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "build", (t / "book").string(), "-o", (t / name).string(), "--reader", reader};
        args.insert(args.end(), extra.begin(), extra.end());
        return Pack(args);
    }
    // The least a signed build needs, with no timestamp, so that no server has to be reached.
    std::vector<std::string> SignOptions() const {
        return {"--sign", p12, "--password-file", passFile};
    }
    // No temporary file of the tool's is left in the folder.
    void ExpectNoLeftovers() const {
        for (const auto& e : fs::directory_iterator(t.Path()))
            EXPECT_EQ(e.path().string().find(".partial"), std::string::npos) << e.path();
    }

    TTempFolder t{"ebook-signed"};
    std::string reader, passFile, cert, p12, icon;
    std::vector<std::pair<std::string, std::string>> pages;
};

TEST_F(SignedBook, ABrandedSignedBookChecksAndEveryPageRestores) {
    // One page-list name per book name; an odd and an even length of the
    // book's end, so the padding before the offset is needed both ways.
    for (const std::string name : {"Harbour.exe", "Harbour7.exe"}) {
        const TRun built = Build(name, {"--icon", icon, "--title", "Harbour Nights", "--author",
                                        "Ann Quill", "--publisher", "Tide Press", "--edition",
                                        "2.5 spring", "--sign", p12, "--password-file", passFile});
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_TRUE(Contains(built.out, "with its icon and properties, signed")) << built.out;
        // Both streams are searched, as the password could slip out in a message as well as in an
        // error.
        EXPECT_FALSE(Contains(built.out + built.err, kPassword));
        const std::string exe = (t / name).string();

        const TToolRun check = RunTool("osslsigncode", {"verify", "-CAfile", cert, "-in", exe});
        EXPECT_EQ(check.ExitCode, 0) << check.Output;

        // The reader's way: the offset before the certificate table.
        TFileStream book(exe, fmOpenRead);
        // The signature is added behind the book, so the last bytes of the file are no longer the
        // archive's offset. The offset lies in front of the certificate table, and the position of
        // the table is needed to find it.
        const int64_t table = CertificateTableStart(book);
        ASSERT_GT(table, 0);
        const uint32_t offset = ReadArchiveOffset(book);
        EXPECT_LT(offset, table);
        TBackupFile backup;
        // The page list joins the pages for this book with an empty text, which means that it must
        // restore but is not compared. It is taken off again after the loop because the next
        // book's list has another name.
        pages.emplace_back(fs::path(name).stem().string() + ".rea", "");
        for (const auto& [page, text] : pages) {
            TMemoryStream restored;
            // The search starts at the stream's position, and the page before has moved that, so
            // it goes back to the start of the archive each time.
            book.SetPosition(offset);
            ASSERT_TRUE(backup.RestoreFileToStream(book, restored, page)) << page;
            if (!text.empty()) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(restored.Memory()),
                                      static_cast<size_t>(restored.Size())),
                          text)
                    << page;
            }
        }
        pages.pop_back();

        // wrestool: the three pictures in one group, the version resource
        // with the book's texts.
        const TToolRun listed = RunTool("wrestool", {"-l", exe});
        EXPECT_TRUE(Contains(listed.Output, "--type=14 --name='MAINICON'")) << listed.Output;
        std::vector<std::string> sizes, want;
        std::istringstream lines(listed.Output);
        // The bracket in the search text keeps out the line of the icon group, whose type merely
        // ends in the same word.
        for (std::string line; std::getline(lines, line);)
            if (Contains(line, "[type=icon ")) sizes.push_back(line.substr(line.find("size=")));
        // The length of each bitmap: 40 bytes of header, four for each pixel, and the mask. That
        // gives 1128, 4264 and 9640, so the pictures went in whole and in their order.
        for (const int w : {16, 32, 48})
            want.push_back("size=" + std::to_string(40 + w * w * 4 + (w + 31) / 32 * 4 * w) + "]");
        EXPECT_EQ(sizes, want) << listed.Output;
        EXPECT_TRUE(Contains(listed.Output, "--type=16 --name=1 ")) << listed.Output;
        const fs::path version = t / "version.bin";
        const TToolRun x =
            RunTool("wrestool", {"-x", "--raw", "--type=16", "-o", version.string(), exe});
        ASSERT_EQ(x.ExitCode, 0) << x.Output;
        const std::string v = ReadAll(version);
        for (const char* text :
             {"Harbour Nights", "Ann Quill", "Tide Press", "2.5 spring", "FileDescription"})
            EXPECT_TRUE(Contains(v, Utf16Le(text))) << text;
        // The version resource also has the file name of the book, which differs from round to
        // round.
        EXPECT_TRUE(Contains(v, Utf16Le(name)));

        const TRun trusted = Pack({"verify", exe, "--trust", cert});
        EXPECT_EQ(trusted.status, 0) << trusted.err;
        EXPECT_TRUE(Contains(trusted.out, "signed, the signature checks")) << trusted.out;
        EXPECT_TRUE(Contains(trusted.out, "all restored")) << trusted.out;
        ExpectNoLeftovers();
    }
}

TEST_F(SignedBook, ADamagedSignatureIsReportedAndThePagesStillRestore) {
    ASSERT_EQ(Build("Book.exe", SignOptions()).status, 0);
    const fs::path exe = t / "Book.exe";
    std::string bytes = ReadAll(exe);
    int64_t table = 0;
    {
        // The block closes the book again before the tool opens it.
        TFileStream f(exe.string(), fmOpenRead);
        table = CertificateTableStart(f);
    }
    ASSERT_GT(table, 0);
    // A byte inside the signature itself, past the table's own header.
    const size_t at = static_cast<size_t>(table) + (bytes.size() - size_t(table)) / 2;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    // The name stays Book.exe so that the page list Book.rea still fits; otherwise verify would
    // count a second problem.
    const fs::path damaged = t.Write("damaged/Book.exe", bytes);

    const TRun r = Pack({"verify", damaged.string(), "--trust", cert});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "signed, but the signature does not check")) << r.err;
    EXPECT_TRUE(Contains(r.err, ": 1 problem\n")) << r.err;
    for (const auto& [page, text] : pages) {
        const TRun x = Pack({"extract", damaged.string(), page, "-o", "-"});
        EXPECT_EQ(x.status, 0) << page << x.err;
        EXPECT_EQ(x.out, text) << page;
    }

    // Without --trust the self-made certificate is not trusted.
    const TRun untrusted = Pack({"verify", exe.string()});
    EXPECT_EQ(untrusted.status, 2);
    EXPECT_TRUE(Contains(untrusted.err, "not trusted")) << untrusted.err;
    // An unsigned book says so and passes.
    ASSERT_EQ(Build("Plain.exe", {}).status, 0);
    const TRun plain = Pack({"verify", (t / "Plain.exe").string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Contains(plain.out, "Plain.exe: not signed")) << plain.out;
}

TEST_F(SignedBook, ASignedReaderOrBookIsRefused) {
    // Signs the bare reader with osslsigncode directly, which gives a reader that was signed
    // before any book was added to it.
    const std::string stub = (t / "signed-duoleaf.exe").string();
    const TToolRun s = RunTool("osslsigncode", {"sign", "-pkcs12", p12, "-readpass", passFile,
                                                "-in", reader, "-out", stub});
    ASSERT_EQ(s.ExitCode, 0) << s.Output;
    ASSERT_EQ(Build("Signed.exe", SignOptions()).status, 0);
    const std::string signedBook = (t / "Signed.exe").string();
    // The refusal must not depend on the options: it comes for a plain build, for branding and for
    // a new signature, and for a signed book given as the reader just as for the signed reader.
    struct {
        std::string program;
        std::vector<std::string> options;
    } cases[] = {
        {stub, {}},       {stub, {"--author", "Ann Quill"}}, {stub, {"--icon", icon}},
        {signedBook, {}}, {signedBook, SignOptions()},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "build", (t / "book").string(), "-o", (t / "Out.exe").string(), "--reader", c.program};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const TRun r = Pack(args);
        EXPECT_EQ(r.status, 2) << c.program;
        EXPECT_TRUE(Contains(r.err, "is signed: adding")) << r.err;
        EXPECT_TRUE(Contains(r.err, "would break its signature")) << r.err;
        EXPECT_FALSE(fs::exists(t / "Out.exe"));
    }
    ExpectNoLeftovers();
}

TEST_F(SignedBook, AFailedSigningLeavesNoBookAndKeepsTheOlderOne) {
    // Together with the case that gives no password file, this covers a certificate that is found
    // but cannot be opened.
    const std::string wrong = t.Write("wrong.txt", "not the password").string();
    struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--sign", p12, "--password-file", wrong}, "cannot sign"},
        {{"--sign", p12}, "cannot sign"},
        {{"--sign", (t / "none.p12").string()}, "cannot read the certificate"},
        {{"--sign", p12, "--password-file", (t / "none.txt").string()},
         "cannot read the password file"},
        {{"--sign", p12, "--password-file", passFile, "--timestamp", "ftp://ts.example"},
         "no http:// or https:// address"},
        {{"--icon", (t / "book").string() + "/page1.htm"}, "not usable as the icon"},
        {{"--icon", (t / "none.ico").string()}, "cannot read the icon"},
    };
    for (const auto& c : cases) {
        // Written anew for each case, so every failure is tested against an output that exists.
        const fs::path older = t.Write("Book.exe", "the older book");
        const TRun r = Build("Book.exe", c.options);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(Contains(r.err, kPassword));
        EXPECT_EQ(ReadAll(older), "the older book") << c.message;
        ExpectNoLeftovers();
    }
}

// The padding goes between the book's end and the 4-byte offset, so that the signature table
// starts on a multiple of 8. An end of 4 needs 0, an end of 0 needs 4, and an end of 5 needs 7. As
// the result must lie from 0 to 7, one value fits each end; the 40 ends go through all remainders
// five times.
TEST(SigningPadding, TheBookEndsOnAMultipleOfEight) {
    for (int64_t end = 0; end < 40; ++end) {
        const int32_t pad = SigningPadding(end);
        EXPECT_GE(pad, 0);
        EXPECT_LT(pad, 8);
        EXPECT_EQ((end + pad + 4) % 8, 0) << end;
    }
}

} // namespace
