// The member walk of list and verify, and how a stored name is printed:
// names from a book are outside input and must not reach a terminal raw.
#include "tools/duoleaf-pack/archive_index.h"

#include "tools/duoleaf-pack/archive_writer.h"
#include "tools/duoleaf-pack/book_files.h"

#include <gtest/gtest.h>

#include "tests/support/archive_builder.h"

#include <string>

namespace {

TEST(ArchiveIndex, PrintableNameEscapesAllButPrintableAscii) {
    struct {
        std::string stored, printed;
    } cases[] = {
        {"Z:\\book\\page1.htm", "Z:\\book\\page1.htm"},
        {"a b~!\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}", "a b~!\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}"},
        // Terminal escapes: clear screen, set the title, ring the bell.
        {"p\x1b[2J\x1b]0;owned\x07.htm", "p\\x1B[2J\\x1B]0;owned\\x07.htm"},
        {"\x9b"
         "31m",
         "\\x9B31m"}, // the 8-bit CSI
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
        {"caf\xc3\xa9.htm", "caf\\xC3\\xA9.htm"},
        // A backslash before x is escaped itself, so that \x always means
        // an escape; other backslashes stay as they are.
        {"C:\\x\\X\\y.htm", "C:\\x5Cx\\x5CX\\y.htm"},
        {"C:\\\\\x01", "C:\\\\\\x01"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(PrintableName(c.stored), c.printed) << c.printed;
}

TEST(ArchiveIndex, DamageMessagesPrintTheStoredNameEscaped) {
    TMemoryStream archive;
    WriteInt32(archive, 0); // title
    WriteInt32(archive, 0);
    WriteInt32(archive, 1);
    const std::string name = "Z:\\\x1b[31mred.htm";
    WriteInt32(archive, static_cast<int32_t>(name.size()));
    archive.WriteBuffer(name.data(), static_cast<int32_t>(name.size()));
    WriteInt32(archive, 0);
    archive.WriteBuffer("E\x1b"
                        "X\0",
                        4);
    WriteInt32(archive, 0);
    archive.SetPosition(0);
    try {
        IndexArchive(archive);
        ADD_FAILURE() << "an unknown kind was accepted";
    } catch (const EPackError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "damaged archive: Z:\\\\x1B[31mred.htm has the unknown kind \"E\\x1BX\"");
    }
}

// Each fault the walk finds, in the tool's words.
TEST(ArchiveIndex, DamageMessagesSayWhatAndWhere) {
    using TArc = TArchiveBuilder;
    const struct {
        TBytes archive;
        std::string message;
    } cases[] = {
        {TArc().Header().ZlibMember("C:\\a", "a").Bytes,
         "damaged archive: entry at archive offset 41 runs past the end of the data"},
        {TArc().Header().I32(50).Raw("C:\\a").Bytes,
         "damaged archive: stored name at archive offset 20 runs past the end of the data"},
        {TArc().Header().Entry("C:\\p\x07.htm").I32(-16385).Bytes,
         "damaged archive: a block of C:\\p\\x07.htm is longer than 16384 bytes"},
        {TArc().Header().Entry("C:\\c", "ECS").I32(9).I32(-1).Bytes,
         "damaged archive: a chunk of C:\\c is longer than 32783 bytes"},
        {TArc().Header().Entry("C:\\c", "ECS").I32(9).I32(5).Raw("ab").Bytes,
         "damaged archive: chunk at archive offset 40 runs past the end of the data"},
    };
    for (const auto& c : cases) {
        TMemoryStream archive;
        archive.WriteBuffer(c.archive.data(), static_cast<int32_t>(c.archive.size()));
        archive.SetPosition(0);
        try {
            IndexArchive(archive);
            ADD_FAILURE() << "no damage found: " << c.message;
        } catch (const EPackError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
