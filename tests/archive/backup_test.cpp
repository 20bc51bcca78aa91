// TBackupFile::RestoreFileToStream over archives laid out byte by byte:
// one fixed hex fixture, and archives built field by field from the format
// with real zlib streams. Name rules, member kinds, fillers, damage,
// progress, reports and the busy guard.
#include "duoleaf/archive/backup.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/archive/archive_fixture.h"
#include "tests/support/archive_builder.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = TBytes;
using TArc = TArchiveBuilder;

// Writing leaves the position at the end, so it is set back to 0. Without that, a restore would
// start reading behind the last byte.
TMemoryStream StreamOf(const Bytes& b) {
    TMemoryStream s;
    s.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    s.SetPosition(0);
    return s;
}

// Takes everything from the start of the stream's memory up to Size, whatever the position is.
// Bytes that stood there before a restore and were not overwritten therefore show up in the
// result.
std::string Contents(TMemoryStream& s) {
    return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// What one restore left behind, copied out so that a test can check it after the streams and the
// TBackupFile are gone.
struct TOutcome {
    bool result = false;
    std::string out;
    int errorCode = 0;
    std::vector<std::string> reports;
    int membersRead = 0;
};

// Runs one restore on a new TBackupFile and gathers the result. An exception from the restore
// passes straight through, so the tests that expect one set up their own streams and backup
// instead.
TOutcome Restore(const Bytes& archive, const std::string& name, const std::string& before = "") {
    TMemoryStream a = StreamOf(archive);
    TMemoryStream o;
    // The position stays behind these bytes. The table case that turns "0123456789" into
    // "new3456789" therefore passes only if the restore itself goes back to the start of the
    // output.
    o.WriteBuffer(before.data(), static_cast<int32_t>(before.size()));
    TBackupFile backup;
    TOutcome r;
    // Both r and backup are captured by reference, and both outlive the call. The check on the
    // code requires ErrorCode to be set already when the handler runs, not only once the restore
    // returns.
    backup.OnError = [&](TObject* sender, int code, const std::string& text) {
        EXPECT_EQ(sender, &backup);
        EXPECT_EQ(code, backup.ErrorCode());
        r.reports.push_back(text);
    };
    r.result = backup.RestoreFileToStream(a, o, name);
    r.out = Contents(o);
    r.errorCode = backup.ErrorCode();
    r.membersRead = backup.MembersRead();
    // Checked after success and failure alike: a flag left set would make the next restore on the
    // same object return false.
    EXPECT_FALSE(backup.Busy());
    return r;
}

// The standard fixes the sequence of mt19937, so the same seed gives the same bytes on every
// platform. Random bytes hardly compress, which keeps deflated blocks about as long as their data,
// and tests that cut or count blocks rely on that.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}

TEST(BackupFixture, RestoresBothMembersOfTheHandLaidArchive) {
    const Bytes fixture = FromHex(kFixtureHex);
    TOutcome hi = Restore(fixture, "HI.TXT");
    EXPECT_TRUE(hi.result);
    EXPECT_EQ(hi.out, "Hi!\r\n");
    TOutcome run = Restore(fixture, "x:\\y\\run.bin");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.out, "a" + std::string(20, 'b'));
    EXPECT_EQ(run.membersRead, 2);
    // A name that is not in the archive is a plain false, not an error: the code stays 0, nothing
    // is reported, and both members have been counted on the way to the end marker.
    TOutcome none = Restore(fixture, "missing.htm");
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.errorCode, 0);
    EXPECT_TRUE(none.reports.empty());
    EXPECT_EQ(none.membersRead, 2);
}

// The shared test builder lays the hand-laid fixture out byte for byte, so
// the tables below, built with it, stand on the same reading of the format.
TEST(BackupFixture, TheArchiveBuilderLaysOutTheSameBytes) {
    const uint32_t time = 0x5A9A0000;
    // The header's 26 is the unpacked total of both files: 5 bytes of "Hi!\r\n" and 21 of "a" with
    // twenty b's. The count 12 before the chunk is its 4-byte length plus its 8 bytes. In the
    // chunk, 0x00 marks packed data, the bits 01 at the top of 0x4000 announce a plain byte and
    // then a run, and the run's 4 stands for 4 + 16 = 20 copies of 'b'.
    const Bytes built = TArc()
                            .Header(26, 2)
                            .Entry("C:\\a\\hi.txt", "EC2", time)
                            .Zlib("Hi!", 0)
                            .Stored("\r\n")
                            .End()
                            .I32(-1)
                            .Entry("C:\\a\\run.bin", "ECS", time)
                            .I32(12)
                            .Chunk({0x00, 0x40, 0x00, 'a', 0x00, 0x00, 0x04, 'b'})
                            .End()
                            .Bytes;
    EXPECT_EQ(built, FromHex(kFixtureHex));
}

// --- names ---

Bytes NamesArchive(bool withFolderEntry) {
    // The order of the members matters: two of them are called page.htm, in different folders, and
    // the cases expect the earlier one. Each content is different, so the output tells which
    // member was taken.
    TArc a;
    a.Header();
    a.ZlibMember("C:\\book\\one\\Page.htm", "first");
    a.ZlibMember("D:\\other\\page.htm", "second");
    a.ZlibMember("C:\\book\\pics\\Logo.GIF", "gif");
    a.ZlibMember("C:\\book\\sub/with/slash.htm", "slashed");
    a.ZlibMember("E:drive.txt", "drive");
    a.ZlibMember("C:\\b\\\xC9t\xE9.htm", "accented");
    // The part after the last backslash is empty here, so this member answers an empty request. It
    // is left out by default because another case needs the empty request to find nothing.
    if (withFolderEntry) a.ZlibMember("C:\\book\\folder\\", "folder");
    return a.End().Bytes;
}

// An empty `found` means that the restore must return false without an error; otherwise it holds
// the content of the member that must be picked.
struct TNameCase {
    const char* what;
    const char* request;
    bool withFolderEntry;
    std::optional<std::string> found;
    // Listings and failures show the description, not the bytes.
    friend void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.what; }
};

class BackupNames : public testing::TestWithParam<TNameCase> {};

// Error code and reports are checked for hits and misses alike, since a failed search must not
// look like a damaged archive.
TEST_P(BackupNames, FindsTheFirstMemberOfThatFileName) {
    const TNameCase& c = GetParam();
    TOutcome r = Restore(NamesArchive(c.withFolderEntry), c.request);
    EXPECT_EQ(r.result, c.found.has_value()) << c.what;
    if (c.found) {
        EXPECT_EQ(r.out, *c.found) << c.what;
    }
    EXPECT_EQ(r.errorCode, 0);
    EXPECT_TRUE(r.reports.empty());
}

// Request and stored name are both cut down to the part after the last backslash or colon and then
// compared. "any:page.htm" becomes "page.htm" and matches, while "pics/logo.gif" stays whole and
// differs from "Logo.GIF". In the accented cases only T, H and M fold: the byte 0xC9 matches
// itself, but a request starting with 0xE9 does not match it.
const TNameCase kNames[] = {
    {"the earlier of two in different folders", "page.htm", false, "first"},
    {"capitals find small letters", "PAGE.HTM", false, "first"},
    {"a folder before the name counts for nothing", "Z:\\any\\where\\PAGE.htm", false, "first"},
    {"a drive before the name counts for nothing", "any:page.htm", false, "first"},
    {"a forward slash is no separator", "pics/logo.gif", false, std::nullopt},
    {"case differs on both sides", "LOGO.gif", false, "gif"},
    {"the part after a stored forward slash is no name", "slash.htm", false, std::nullopt},
    {"a stored forward slash belongs to the name", "x\\SUB/with/slash.htm", false, "slashed"},
    {"a stored drive without a folder", "drive.TXT", false, "drive"},
    {"only A to Z change case", "\xC9T\xE9.HTM", false, "accented"},
    {"other letters must match exactly", "\xE9t\xE9.htm", false, std::nullopt},
    {"an empty request", "", false, std::nullopt},
    {"a request of a folder", "c:\\somewhere\\", false, std::nullopt},
    {"an empty request finds a stored name ending in a backslash", "", true, "folder"},
    {"a blank after the name is part of it", "page.htm ", false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, BackupNames, testing::ValuesIn(kNames), CaseNameOf<TNameCase>);

// The table's tests are registered under Table/BackupNames, so this plain test can share the suite
// name without sharing the fixture class.
TEST(BackupNames, FileNamePartFollowsTheLastBackslashOrColon) {
    EXPECT_EQ(BackupFileNamePart("C:\\a\\b.htm"), "b.htm");
    EXPECT_EQ(BackupFileNamePart("C:b.htm"), "b.htm");
    EXPECT_EQ(BackupFileNamePart("a/b.htm"), "a/b.htm");
    // Whichever separator comes last decides: the colon at index 3 wins over the backslash at
    // index 1.
    EXPECT_EQ(BackupFileNamePart("a\\b:c"), "c");
    EXPECT_EQ(BackupFileNamePart("a\\"), "");
}

// --- members that restore ---

struct TRestoreCase {
    const char* what;
    Bytes archive;
    const char* request;
    std::string before; // what OutStream held
    std::string expected;
    // Counts up to and including the wanted member, so restoring the third member of an archive
    // gives 3.
    int membersRead;
    // Listings and failures show the description, not the bytes.
    friend void PrintTo(const TRestoreCase& c, std::ostream* os) { *os << c.what; }
};

class BackupRestores : public testing::TestWithParam<TRestoreCase> {};

// Beyond the content, this checks that the walk stopped at the wanted member, through the count,
// and that success leaves no error behind.
TEST_P(BackupRestores, WritesTheMember) {
    const TRestoreCase& c = GetParam();
    TOutcome r = Restore(c.archive, c.request, c.before);
    EXPECT_TRUE(r.result) << c.what;
    EXPECT_EQ(r.out, c.expected) << c.what;
    EXPECT_EQ(r.errorCode, 0) << c.what;
    EXPECT_TRUE(r.reports.empty()) << c.what;
    EXPECT_EQ(r.membersRead, c.membersRead) << c.what;
}

// 49000 bytes, that is two full blocks of 16384 and one of 16232. The strings must stay above
// kRestores: objects at namespace scope are initialised in the order of their definitions, and
// that table reads them while it is being built.
const std::string kBig = Random(40000, 1) + std::string(9000, 'e');
// Longer than what the restore reads ahead, so blocks straddle its refills.
const std::string kHuge = Random(70000, 12) + std::string(90000, 'h') + Random(50000, 13);

// A first byte of 0x80 marks an LZRW1-KH chunk whose data follows unpacked. The chunk is one byte
// longer than its data, so 32768 bytes of data give a chunk of 32769.
Bytes CopiedChunk(const std::string& data) {
    Bytes c{0x80};
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// The number after an "ECS" entry counts the chunks together with their 4-byte lengths: chunks of
// 3 and 7 bytes give 4 + 3 + 4 + 7 = 18. Where it says 5 for a chunk that takes 7, the chunk is
// still restored whole and the member ends after it. At level 0 zlib adds 11 bytes, so 16373 bytes
// of data fill a 16384-byte block exactly.
const TRestoreCase kRestores[] = {
    {"zlib member whose first block length is 0",
     TArc().Header().Entry("C:\\e.htm").End().End().Bytes, "e.htm", "", "", 1},
    {"stored blocks only",
     TArc()
         .Header()
         .Entry("C:\\s.bin")
         .Stored("abc")
         .Stored(std::string(16384, 's'))
         .End()
         .End()
         .Bytes,
     "s.bin", "", "abc" + std::string(16384, 's'), 1},
    {"mixed stored and zlib blocks, zlib level 0 and 9",
     TArc()
         .Header()
         .Entry("C:\\m")
         .Zlib("one", 0)
         .Stored("two")
         .Zlib(std::string(16384, '3'), 9)
         .End()
         .End()
         .Bytes,
     "m", "", "onetwo" + std::string(16384, '3'), 1},
    {"a zlib block as long as its buffer (level 0: 11 bytes over its data)",
     TArc().Header().Entry("C:\\z").Zlib(kBig.substr(0, 16373), 0).Zlib("!", 0).End().End().Bytes,
     "z", "", kBig.substr(0, 16373) + "!", 1},
    {"a member of several full 16384-byte blocks",
     TArc().Header().ZlibMember("C:\\big.bin", kBig).End().Bytes, "big.bin", "", kBig, 1},
    {"a member longer than the read-ahead, passed over and restored",
     TArc().Header().ZlibMember("C:\\h1", kHuge).ZlibMember("C:\\h2", kHuge + "2").End().Bytes,
     "h2", "", kHuge + "2", 2},
    {"LZRW1-KH chunks straddling the read-ahead",
     TArc()
         .Header()
         .Entry("C:\\l", "ECS")
         .I32(int64_t{3} * (4 + 32769))
         .Chunk(CopiedChunk(kHuge.substr(0, 32768)))
         .Chunk(CopiedChunk(kHuge.substr(32768, 32768)))
         .Chunk(CopiedChunk(kHuge.substr(65536, 32768)))
         .End()
         .Bytes,
     "l", "", kHuge.substr(0, size_t{3} * 32768), 1},
    {"negative name lengths between entries are passed over",
     TArc()
         .Header()
         .ZlibMember("C:\\a", "A")
         .I32(-1)
         .I32(-123456)
         .ZlibMember("C:\\b", "B")
         .End()
         .Bytes,
     "b", "", "B", 2},
    {"old longer content stays after the new bytes",
     TArc().Header().ZlibMember("C:\\a", "new").End().Bytes, "a", "0123456789", "new3456789", 1},
    {"members before the wanted one are passed over, of both kinds",
     TArc()
         .Header()
         .ZlibMember("C:\\x1", kBig)
         .Entry("C:\\x2", "ECS")
         .I32(12)
         .Chunk({0x80, 'q', 'q', 'q', 'q', 'q', 'q', 'q'})
         .ZlibMember("C:\\want", "here")
         .End()
         .Bytes,
     "want", "", "here", 3},
    {"an LZRW1-KH member of a copied and a packed chunk",
     TArc()
         .Header()
         .Entry("C:\\l", "ECS")
         .I32(4 + 3 + 4 + 7)
         .Chunk({0x80, 'o', 'k'})
         .Chunk({0x00, 0x80, 0x00, 0x00, 0x00, 0x00, '!'})
         .End()
         .Bytes,
     "l", "", "ok" + std::string(16, '!'), 1},
    {"an LZRW1-KH member whose count runs out inside the last chunk",
     TArc().Header().Entry("C:\\l", "ECS").I32(5).Chunk({0x80, 'h', 'i'}).End().Bytes, "l", "",
     "hi", 1},
    {"an empty LZRW1-KH member", TArc().Header().Entry("C:\\l", "ECS").I32(0).End().Bytes, "l", "",
     "", 1},
    {"a kind tag with bytes after its zero",
     TArc().Header().Entry("C:\\k", "EC2").End().End().Bytes, "k", "", "", 1},
    {"a zlib stream followed by stray bytes inside its block",
     TArc()
         .Header()
         .Entry("C:\\t")
         .Raw(TArc()
                  .I32(int32_t(TArc::Deflate("tail").size() + 3))
                  .Raw(TArc::Deflate("tail"))
                  .Raw("xyz")
                  .Bytes)
         .End()
         .End()
         .Bytes,
     "t", "", "tail", 1},
};

INSTANTIATE_TEST_SUITE_P(Table, BackupRestores, testing::ValuesIn(kRestores),
                         CaseNameOf<TRestoreCase>);

// --- damage ---

struct TDamageCase {
    const char* what;
    Bytes archive;
    const char* request;
    // 1 stands for data that cannot be read or has a wrong length or kind, 6 for data that was
    // read in full but does not unpack.
    int errorCode;
    // Listings and failures show the description, not the bytes.
    friend void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.what; }
};

class BackupDamage : public testing::TestWithParam<TDamageCase> {};

// Damage inside a member, unlike a missing name, must give a code and exactly one report whose
// text belongs to that code.
TEST_P(BackupDamage, EndsTheWalkWithAReportedError) {
    const TDamageCase& c = GetParam();
    TOutcome r = Restore(c.archive, c.request);
    EXPECT_FALSE(r.result) << c.what;
    EXPECT_EQ(r.errorCode, c.errorCode) << c.what;
    // An ASSERT, because the next check indexes the first report and must not run when there is
    // none.
    ASSERT_EQ(r.reports.size(), 1u) << c.what;
    EXPECT_EQ(r.reports[0], BackupErrorText(c.errorCode)) << c.what;
}

// Works on its own copy, so the shared constants stay whole. `drop` must not exceed the size: the
// subtraction is unsigned and would wrap to a huge length.
Bytes Cut(Bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// `at` must lie inside the array, as the index is not checked. The argument is a copy, so the
// caller's bytes do not change.
Bytes WithByte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

// The second member's 5000 random bytes do not shrink when deflated, so dropping 100 bytes from
// the end cuts into its block and not merely into the end markers behind it.
const Bytes kTwo = TArc()
                       .Header()
                       .ZlibMember("C:\\one", "first file")
                       .ZlibMember("C:\\two", Random(5000, 2))
                       .End()
                       .Bytes;
// One byte more than a block may inflate to. Equal letters deflate to very little, so the stored
// length is within bounds and the excess shows only while inflating.
const Bytes kDeflated17 = TArc::Deflate(std::string(16385, 'o'));
// zlib wants its first two bytes, read as one big-endian number, to be a multiple of 31. Raising
// the first from 0x78 to 0x79 adds 256, which leaves a remainder of 8.
const Bytes kCorrupt = WithByte(TArc::Deflate("hello hello hello"), 0, 0x79); // bad header check
// Ten bytes take away the four-byte checksum at the end of the stream and the last of the
// compressed data as well.
const Bytes kTruncatedZlib = Cut(TArc::Deflate(Random(300, 3)), 10);

// Several cases ask for another name than the damaged member's, because lengths and kinds are
// checked on members passed over too. A negative zlib-member block length means a stored block of
// that many bytes, so -16385 is one byte too long, and -2^31 has no positive counterpart in 32
// bits. The 32784-byte chunk starts with 0x80 and would pass for a copied one, so only its length
// can give code 1.
const TDamageCase kDamage[] = {
    {"archive ends inside the wanted block", Cut(kTwo, 100), "two", 1},
    {"archive ends inside a member passed over", Cut(kTwo, 100), "nothere", 1},
    {"archive ends inside a kind tag", TArc().Header().I32(3).Raw("C:a").I32(0).Raw("EC").Bytes,
     "a", 1},
    {"unknown kind tag", TArc().Header().Entry("C:\\a", "EC3").End().End().Bytes, "a", 1},
    {"unknown kind tag on a member passed over",
     TArc().Header().Entry("C:\\a", "XYZ").End().ZlibMember("C:\\b", "b").End().Bytes, "b", 1},
    {"zlib block longer than its buffer",
     TArc().Header().Entry("C:\\a").I32(16385).Raw(std::string(16385, 'x')).End().End().Bytes, "a",
     1},
    {"stored block longer than its buffer",
     TArc().Header().Entry("C:\\a").I32(-16385).Raw(std::string(16385, 'x')).End().End().Bytes, "a",
     1},
    {"over-long block on a member passed over",
     TArc()
         .Header()
         .Entry("C:\\a")
         .I32(16385)
         .Raw(std::string(16385, 'x'))
         .End()
         .ZlibMember("C:\\b", "b")
         .End()
         .Bytes,
     "b", 1},
    {"block length of -2^31", TArc().Header().Entry("C:\\a").I32(INT32_MIN).End().End().Bytes, "a",
     1},
    {"block length past the data", TArc().Header().Entry("C:\\a").I32(9000).Raw("short").Bytes,
     "nothere", 1},
    {"LZRW1-KH chunk longer than its buffer",
     TArc()
         .Header()
         .Entry("C:\\a", "ECS")
         .I32(40000)
         .I32(32784)
         .Raw(std::string(32784, '\x80'))
         .End()
         .Bytes,
     "a", 1},
    {"negative LZRW1-KH chunk length",
     TArc().Header().Entry("C:\\a", "ECS").I32(100).I32(-5).End().Bytes, "zzz", 1},
    {"zlib stream with a bad header",
     TArc().Header().Entry("C:\\a").I32(int32_t(kCorrupt.size())).Raw(kCorrupt).End().End().Bytes,
     "a", 6},
    {"zlib stream cut short",
     TArc()
         .Header()
         .Entry("C:\\a")
         .I32(int32_t(kTruncatedZlib.size()))
         .Raw(kTruncatedZlib)
         .End()
         .End()
         .Bytes,
     "a", 6},
    {"zlib stream inflating past 16384 bytes",
     TArc()
         .Header()
         .Entry("C:\\a")
         .I32(int32_t(kDeflated17.size()))
         .Raw(kDeflated17)
         .End()
         .End()
         .Bytes,
     "a", 6},
    {"LZRW1-KH reference before the output",
     TArc().Header().Entry("C:\\a", "ECS").I32(9).Chunk({0x00, 0x80, 0x00, 0x00, 0x10}).End().Bytes,
     "a", 6},
    {"LZRW1-KH chunk of length 0",
     TArc().Header().Entry("C:\\a", "ECS").I32(4).Chunk({}).End().Bytes, "a", 6},
};

INSTANTIATE_TEST_SUITE_P(Table, BackupDamage, testing::ValuesIn(kDamage), CaseNameOf<TDamageCase>);

// The output keeps the 6 bytes of the first block and the full 16384 bytes that the second one
// yielded before its last byte found no room. The member counts as read although its data failed.
TEST(BackupDamage, AFailedZlibBlockLeavesWhatWasInflated) {
    const Bytes a = TArc()
                        .Header()
                        .Entry("C:\\a")
                        .Zlib("before")
                        .I32(int32_t(kDeflated17.size()))
                        .Raw(kDeflated17)
                        .End()
                        .End()
                        .Bytes;
    TOutcome r = Restore(a, "a");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.errorCode, 6);
    EXPECT_EQ(r.out, "before" + std::string(16384, 'o'));
    EXPECT_EQ(r.membersRead, 1);
}

// An archive that ends between members, or inside an entry head, raises the
// stream's read error to the caller; nothing is reported.
TEST(BackupDamage, AnArchiveCutBeforeAnEntryHeadRaisesTheReadError) {
    // One whole member and no end marker. Each case copies these bytes into a new builder and adds
    // what the walk meets next.
    const Bytes one = TArc().Header().ZlibMember("C:\\a", "a").Bytes;
    const struct {
        const char* what;
        Bytes archive;
        const char* request;
        // Only members whose entry head was complete count, so a cut inside the second head still
        // leaves 1.
        int membersRead;
    } cases[] = {
        {"no end marker", one, "nothere", 1},
        {"end marker cut short", Cut(TArc{one}.End().Bytes, 2), "nothere", 1},
        {"cut inside a name length", Cut(TArc{one}.I32(20).Bytes, 2), "x", 1},
        {"cut inside the stored name", TArc{one}.I32(20).Raw("C:\\abc").Bytes, "x", 1},
        {"cut inside the file time", TArc{one}.I32(3).Raw("C:b").Raw("\x01\x02").Bytes, "b", 1},
        {"name length far past the data", TArc().Header().I32(0x7FFFFFFF).Raw("C:\\a").Bytes, "a",
         0},
        {"no end marker after a filler", TArc{one}.I32(-7).Bytes, "nothere", 1},
    };
    for (const auto& c : cases) {
        TMemoryStream a = StreamOf(c.archive), o;
        TBackupFile backup;
        int reports = 0;
        backup.OnError = [&](TObject*, int, const std::string&) { ++reports; };
        // Only EStreamError is caught. With a name length of 0x7FFFFFFF, for instance, a failed
        // allocation would escape the handler and fail the test.
        try {
            backup.RestoreFileToStream(a, o, c.request);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EStreamError& e) {
            EXPECT_STREQ(e.what(), "Stream read error") << c.what;
        }
        // The exception is the only sign of this kind of damage: no report and no error code. Busy
        // must be cleared even when the restore is left by an exception.
        EXPECT_EQ(reports, 0) << c.what;
        EXPECT_EQ(backup.ErrorCode(), 0) << c.what;
        EXPECT_EQ(backup.MembersRead(), c.membersRead) << c.what;
        EXPECT_FALSE(backup.Busy()) << c.what;
    }
}

// Passing over a member uses only the chunk lengths. The same two chunks, one that refers back
// before any output and one of length 0, give code 6 in the damage table when their member is the
// wanted one.
TEST(BackupDamage, AMalformedChunkInAMemberPassedOverIsNotUnpacked) {
    const Bytes a = TArc()
                        .Header()
                        .Entry("C:\\a", "ECS")
                        .I32(9)
                        .Chunk({0x00, 0x80, 0x00, 0x00, 0x10})
                        .Entry("C:\\b", "ECS")
                        .I32(4)
                        .Chunk({})
                        .ZlibMember("C:\\c", "fine")
                        .End()
                        .Bytes;
    TOutcome r = Restore(a, "c");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.out, "fine");
}

TEST(BackupDamage, TheWalkStopsAtTheFirstError) {
    // The damaged member comes before a good one of the wanted name.
    const Bytes a =
        TArc().Header().Entry("C:\\a", "EC9").End().ZlibMember("C:\\b", "b").End().Bytes;
    TOutcome r = Restore(a, "b");
    EXPECT_FALSE(r.result);
    // The member with the unknown kind is not counted, and the walk does not go on to the good one
    // behind it.
    EXPECT_EQ(r.membersRead, 0);
}

TEST(BackupHeader, AnUnreadableHeaderRaisesCannotReadArchive) {
    // In order: no data at all, an identifier shorter than its length says, a negative length, the
    // second of the two numbers missing, and a length far past the data.
    const Bytes cases[] = {
        {},
        TArc().I32(4).Raw("BO").Bytes,
        TArc().I32(-1).Raw("BOOK").I32(0).I32(0).End().Bytes,
        TArc().I32(4).Raw("BOOK").I32(0).Bytes,
        TArc().I32(0x7FFFFFF0).Raw("BOOK").Bytes,
    };
    for (const Bytes& b : cases) {
        TMemoryStream a = StreamOf(b), o;
        TBackupFile backup;
        int reports = 0;
        backup.OnError = [&](TObject*, int, const std::string&) { ++reports; };
        try {
            backup.RestoreFileToStream(a, o, "x");
            ADD_FAILURE() << "no exception for " << b.size() << " bytes";
        } catch (const EBackupError& e) {
            EXPECT_STREQ(e.what(), "Cannot read archive");
        }
        EXPECT_EQ(reports, 0);
        EXPECT_FALSE(backup.Busy());
    }
}

TEST(BackupHeader, ReadsTheArchiveOffsetFromTheLastFourBytes) {
    // The trailer is a little-endian number that must point before itself. In the seven-byte case
    // it starts at index 3 and holds 1, so the archive begins at 'a'; in a six-byte case it starts
    // at index 2 and holds 2, which leaves no room for an archive.
    struct {
        Bytes exe;
        int64_t offset; // -1: no archive
    } cases[] = {
        {{}, -1},
        {{1, 2, 3}, -1},
        {{0, 0, 0, 0}, -1},           // offset 0 at 0: nothing before the trailer
        {{'M', 'Z', 9, 0, 0, 0}, -1}, // offset past the end
        {{'M', 'Z', 2, 0, 0, 0}, -1}, // offset at the trailer itself
        {{'M', 'Z', 'a', 1, 0, 0, 0}, 1},
        {{'a', 0, 0, 0, 0}, 0},
    };
    for (auto& c : cases) {
        TMemoryStream s = StreamOf(c.exe);
        if (c.offset < 0) {
            EXPECT_THROW(ReadArchiveOffset(s), EBackupError) << c.exe.size();
        } else {
            EXPECT_EQ(ReadArchiveOffset(s), uint32_t(c.offset));
        }
    }
}

// --- reports, progress, busy, properties ---

TEST(BackupReport, WithoutOnErrorTheErrorBoxHookShowsTheText) {
    std::vector<std::string> boxes;
    // The hooks belong to no TBackupFile and would outlive this test, while the lambda refers to a
    // local vector. They have to be cleared before the function returns.
    SetBackupHooks({nullptr, [&](const std::string& t) { boxes.push_back(t); }});
    const Bytes damaged = TArc().Header().Entry("C:\\a", "EC3").End().End().Bytes;
    TMemoryStream a = StreamOf(damaged), o;
    TBackupFile backup;
    EXPECT_FALSE(backup.RestoreFileToStream(a, o, "a"));
    TMemoryStream good = StreamOf(TArc().Header().ZlibMember("C:\\b", "b").End().Bytes);
    EXPECT_FALSE(backup.RestoreFileToStream(good, o, "missing"));
    SetBackupHooks({});
    // A single entry, so the second restore, which merely did not find its name, showed no box.
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot read file"});
}

// Runs from 0 to 8 to cover both sides of the known codes: 0, meaning no error, and 8, the first
// one past the end, both give an empty text.
TEST(BackupReport, ErrorTexts) {
    const char* texts[] = {"",
                           "Cannot read file",
                           "Overwriting file failed",
                           "Cannot read archive",
                           "Cannot write to archive",
                           "Invalid archive type",
                           "Compression error",
                           "Cannot create temporary file to save the file IDs",
                           ""};
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(BackupErrorText(code), texts[code]) << code;
}

// Percents and names grow together, one entry of each per progress call, so equal indexes belong
// to the same call.
struct TProgressRun {
    std::vector<int> percents;
    std::vector<std::string> names;
    bool result = false;
    int errorCode = 0;
};

// The kind of output stream is a parameter because zlib blocks report progress only when restored
// into a file stream. The default of -1 for stopAfter is a count that is never reached, so the
// handler lets the restore run on.
TProgressRun RunWithProgress(const Bytes& archive, const std::string& name, bool toFile,
                             int stopAfter = -1) {
    TMemoryStream a = StreamOf(archive);
    TBackupFile backup;
    TProgressRun run;
    backup.OnProgress = [&](TObject*, const std::string& file, TPercentage p, bool& go) {
        run.percents.push_back(p);
        run.names.push_back(file);
        if (static_cast<int>(run.percents.size()) == stopAfter) go = false;
    };
    if (toFile) {
        // Declared before the stream so that it is destroyed after it: the file is closed by the
        // time the folder goes.
        TTempFolder folder;
        TFileStream o((folder / "restored.bin").string(), fmCreate);
        run.result = backup.RestoreFileToStream(a, o, name);
        run.errorCode = backup.ErrorCode();
    } else {
        TMemoryStream o;
        run.result = backup.RestoreFileToStream(a, o, name);
    }
    return run;
}

TEST(BackupProgress, ZlibBlocksCountOnlyIntoFileStreams) {
    // 3 blocks passed over (counted 16384 each) and 2 restored, TotalSize 100000.
    const std::string first = Random(40000, 4), second = Random(20000, 5);
    const Bytes a = TArc()
                        .Header(100000, 2)
                        .ZlibMember("C:\\p\\first", first)
                        .ZlibMember("C:\\p\\second", second)
                        .End()
                        .Bytes;
    // The skipped blocks bring the count to 16384, 32768 and 49152, and the end of the member
    // repeats 49. Restored blocks add their real size: 65536 gives 65, and the last 20000 - 16384
    // = 3616 bytes make 69152, hence 69, repeated at the member's end.
    TProgressRun toFile = RunWithProgress(a, "second", true);
    EXPECT_TRUE(toFile.result) << toFile.errorCode;
    // One call per block and one per end of member.
    EXPECT_EQ(toFile.percents, (std::vector<int>{16, 32, 49, 49, 65, 69, 69}));
    EXPECT_EQ(toFile.names.back(), "second");
    EXPECT_EQ(toFile.names.front(), "first");
    TProgressRun toMemory = RunWithProgress(a, "second", false);
    EXPECT_TRUE(toMemory.result);
    EXPECT_TRUE(toMemory.percents.empty());
}

// 13 is 4 + 3 for the first chunk and 4 + 2 for the second. There is one call per chunk and none
// for the end of the member, unlike with zlib members.
TEST(BackupProgress, LzrwChunksCountWhateverTheStream) {
    const Bytes a = TArc()
                        .Header(0, 1)
                        .Entry("C:\\l", "ECS")
                        .I32(13)
                        .Chunk({0x80, 'a', 'b'})
                        .Chunk({0x80, 'c'})
                        .End()
                        .Bytes;
    TProgressRun run = RunWithProgress(a, "l", false);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.percents, (std::vector<int>{100, 100})); // TotalSize 0: no division
}

// The data takes four blocks, but the handler clears its flag in the first call, so a single
// recorded percentage shows that the restore stopped there.
TEST(BackupProgress, AHandlerStopsTheRestoreSilently) {
    const Bytes a = TArc().Header(50000, 1).ZlibMember("C:\\big", Random(50000, 6)).End().Bytes;
    TProgressRun run = RunWithProgress(a, "big", true, 1);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.percents.size(), 1u);
}

TEST(BackupMessages, PendingMessagesRunAfterEveryBlockAndChunk) {
    // Passed over: a zlib member of two blocks and its end, an LZRW1-KH
    // member of two chunks; then the wanted member's block and its end.
    const Bytes a = TArc()
                        .Header()
                        .Entry("C:\\z")
                        .Zlib("one")
                        .Stored("two")
                        .End()
                        .Entry("C:\\l", "ECS")
                        .I32(13)
                        .Chunk({0x80, 'a', 'b'})
                        .Chunk({0x80, 'c'})
                        .ZlibMember("C:\\w", "wanted")
                        .End()
                        .Bytes;
    int rounds = 0;
    SetBackupHooks({[&] { ++rounds; }, nullptr});
    TOutcome r = Restore(a, "w");
    SetBackupHooks({});
    EXPECT_TRUE(r.result);
    // The zlib members add a round for their end marker, the LZRW1-KH member only one for each
    // chunk.
    EXPECT_EQ(rounds, 3 + 2 + 2);
}

// The message hook runs in the middle of the outer restore, which makes it the place to try a
// second one on the same object. The refused call must not run the hook itself, or this would
// recurse without end.
TEST(BackupBusy, ASecondRestoreDuringOneReturnsFalseAndTouchesNothing) {
    const Bytes a =
        TArc().Header().ZlibMember("C:\\a", "alpha").ZlibMember("C:\\b", "beta").End().Bytes;
    TMemoryStream archive = StreamOf(a), out;
    TMemoryStream otherArchive = StreamOf(a), otherOut;
    otherOut.WriteBuffer("keep", 4);
    TBackupFile backup;
    int nested = 0;
    SetBackupHooks({[&] {
                        EXPECT_TRUE(backup.Busy());
                        // Taken anew in each round, because the outer walk moves its own state on
                        // between two rounds.
                        const int64_t pos = otherArchive.Position(), outPos = otherOut.Position();
                        const int members = backup.MembersRead();
                        const std::string current = backup.CurrentFileName();
                        EXPECT_FALSE(backup.RestoreFileToStream(otherArchive, otherOut, "a"));
                        EXPECT_EQ(otherArchive.Position(), pos);
                        EXPECT_EQ(otherOut.Position(), outPos);
                        // The running restore's state stays.
                        EXPECT_EQ(backup.MembersRead(), members);
                        EXPECT_EQ(backup.CurrentFileName(), current);
                        EXPECT_TRUE(backup.ContinueFlag());
                        ++nested;
                    },
                    nullptr});
    const bool ok = backup.RestoreFileToStream(archive, out, "b");
    SetBackupHooks({});
    EXPECT_TRUE(ok);
    EXPECT_EQ(Contents(out), "beta");
    EXPECT_EQ(Contents(otherOut), "keep");
    // Without this the test would also pass if the hook had never run and nothing inside it had
    // been checked.
    EXPECT_GT(nested, 0);
    EXPECT_FALSE(backup.Busy());
}

TEST(BackupProperties, PublishedValues) {
    TBackupFile b;
    EXPECT_EQ(b.Version(), "3.00");
    // The setter accepts a value but leaves the version as it is.
    b.SetVersion("9.99");
    EXPECT_EQ(b.Version(), "3.00");
    EXPECT_EQ(b.BackupMode(), bmAll);
    EXPECT_EQ(b.CompressionLevel, clFastest);
    EXPECT_EQ(b.RestoreMode, rmAll);
    EXPECT_EQ(b.MaxSize, 0);
    EXPECT_FALSE(b.SetArchiveFlag || b.RestoreFullPath || b.SaveFileID);
    EXPECT_FALSE(b.OnProgress || b.OnNeedDisk || b.OnRestoreFile || b.OnError);
    // Choosing the incremental mode also switches SetArchiveFlag on, which was false by default
    // just above.
    b.SetBackupMode(bmIncremental);
    EXPECT_TRUE(b.SetArchiveFlag);
    EXPECT_EQ(b.BackupMode(), bmIncremental);
}

// Uses one TBackupFile for a failed and then a good restore, so whatever the first leaves behind
// would show in the second.
TEST(BackupState, TheHeaderAndEachRestoreResetTheState) {
    const Bytes a = TArc()
                        .Header(123, 7)
                        .Entry("C:\\x", "EC9")
                        .End()
                        .ZlibMember("C:\\folder\\y.htm", "y")
                        .End()
                        .Bytes;
    TMemoryStream archive = StreamOf(a), out;
    TBackupFile backup;
    // An empty handler still takes the report, which would otherwise go to the error box.
    backup.OnError = [](TObject*, int, const std::string&) {};
    EXPECT_FALSE(backup.RestoreFileToStream(archive, out, "y.htm"));
    EXPECT_EQ(backup.ErrorCode(), 1);
    EXPECT_FALSE(backup.ContinueFlag());
    const Bytes good = TArc().Header(123, 7).ZlibMember("C:\\folder\\Y.htm", "y").End().Bytes;
    TMemoryStream archive2 = StreamOf(good);
    EXPECT_TRUE(backup.RestoreFileToStream(archive2, out, "y.htm"));
    EXPECT_EQ(backup.ErrorCode(), 0);
    EXPECT_TRUE(backup.ContinueFlag());
    EXPECT_EQ(backup.TotalSize(), 123);
    EXPECT_EQ(backup.FileCount(), 7);
    // The name is given as the archive spells it, without its folder, and not as the request wrote
    // it.
    EXPECT_EQ(backup.CurrentFileName(), "Y.htm");
    // Counted afresh for each restore.
    EXPECT_EQ(backup.MembersRead(), 1);
}

} // namespace
