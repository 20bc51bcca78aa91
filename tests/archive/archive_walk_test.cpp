// The archive walk that the restore and duoleaf-pack share: entries with
// their offsets, names, dates, kinds and sizes on the hand-laid fixture,
// blocks handed out or passed over, and every kind of damage named with
// the field and the offset where the walk found it.
#include "duoleaf/archive/archive_walk.h"

#include "duoleaf/archive/LZRW1KH.h"

#include <gtest/gtest.h>

#include "tests/archive/archive_fixture.h"
#include "tests/support/archive_builder.h"
#include "tests/support/case_names.h"

#include <string>
#include <vector>

namespace {

// Drives TArchiveWalk over archives held in memory and compares what it reports with offsets and
// sizes worked out by hand. Walk makes the calls in the order the walk needs (header, then for
// each entry its member and its blocks) and gathers the results in a TWalked. The fixture and the
// damage table go through it both with and without unpacking, since passing over a block must
// report the same entries and the same damage as reading it.
struct TBlockSeen {
    TBlockKind Kind;
    // Kept apart from Data so that a block passed over, which has no data pointer, differs from a
    // block that was handed out empty.
    bool HasData;
    std::string Data;
    bool operator==(const TBlockSeen&) const = default;
};

struct TWalked {
    TArchiveHeader Header;
    std::vector<TArchiveEntry> Entries;
    // Blocks[i] belongs to Entries[i]: Walk appends to both once per entry.
    std::vector<std::vector<TBlockSeen>> Blocks; // per entry
    int64_t EndOffset = 0;                       // where the walk stood after the end marker
};

// Walks the archive at the stream's position to its end marker.
TWalked Walk(TStream& archive, bool unpack) {
    // The walk gets bare pointers to these two buffers, so they are declared before it and outlive
    // it.
    std::vector<uint8_t> ahead(BackupReadAhead), chunk(LzrwBufferSize);
    TArchiveWalk walk(archive, ahead.data(), chunk.data());
    TWalked w;
    w.Header = walk.ReadHeader();
    while (walk.NextEntry()) {
        walk.BeginMember(unpack);
        std::vector<TBlockSeen> blocks;
        TMemberBlock b;
        // The end of an EC2 member arrives as a block of its own, bkEnd, before NextBlock returns
        // false, so it is gathered like the others.
        while (walk.NextBlock(b)) {
            const char* p = reinterpret_cast<const char*>(b.Data);
            // The bytes are copied into a string because the result outlives this function's
            // buffers. A null pointer gives HasData false and empty text.
            blocks.push_back({b.Kind, p != nullptr, p ? std::string(p, b.Length) : std::string()});
        }
        // Copied after the block loop, so the tests see PackedSize and Blocks as they stand once
        // the whole member has been walked.
        w.Entries.push_back(walk.Entry());
        w.Blocks.push_back(blocks);
    }
    w.EndOffset = walk.Offset();
    return w;
}

// The rewind matters: writing leaves the position at the end, and the walk starts wherever the
// stream stands.
TMemoryStream StreamOf(const TBytes& b) {
    TMemoryStream s;
    s.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    s.SetPosition(0);
    return s;
}

TEST(ArchiveWalk, ReadsTheEntriesOfTheHandLaidArchive) {
    // After some program bytes, as in a book: offsets count from the
    // archive's first byte.
    const std::string program = "MZ\x90\x90\x90\x90\x90";
    TBytes exe(program.begin(), program.end());
    const TBytes fixture = FromHex(kFixtureHex);
    exe.insert(exe.end(), fixture.begin(), fixture.end());
    // The member's data starts at 39 with a block length of 4 bytes, so the zlib stream itself
    // starts at 43.
    const std::string zlibBlock(reinterpret_cast<const char*>(fixture.data()) + 43, 14);
    // The literal is split because a hex escape takes every hex digit after it: "\x00a" would be
    // one character. The length 8 keeps the zeros inside the chunk.
    const std::string chunk = std::string("\x00\x40\x00"
                                          "a\x00\x00\x04"
                                          "b",
                                          8);
    for (bool unpack : {true, false}) {
        TMemoryStream s = StreamOf(exe);
        s.SetPosition(static_cast<int64_t>(program.size()));
        const TWalked w = Walk(s, unpack);
        // Equals the unpacked sizes together: 3 + 2 bytes in the first file, 1 + 20 in the second.
        EXPECT_EQ(w.Header.TotalSize, 26);
        EXPECT_EQ(w.Header.FileCount, 2);
        ASSERT_EQ(w.Entries.size(), 2u);
        const TArchiveEntry& hi = w.Entries[0];
        EXPECT_EQ(hi.Offset, 16);
        EXPECT_EQ(hi.StoredName, "C:\\a\\hi.txt");
        EXPECT_EQ(hi.FileTime, 0x5A9A0000u);
        EXPECT_EQ(hi.Kind, "EC2");
        // Offset 16, then name length 4, name 11, file time 4 and kind tag 4.
        EXPECT_EQ(hi.DataOffset, 39);
        // Counts the length fields and the end of member too: 4 + 14, 4 + 2 and 4. Blocks below
        // leaves the end of member out.
        EXPECT_EQ(hi.PackedSize, 28);
        EXPECT_EQ(hi.Blocks, 2);
        const TArchiveEntry& run = w.Entries[1];
        EXPECT_EQ(run.Offset, 71);
        EXPECT_EQ(run.StoredName, "C:\\a\\run.bin");
        EXPECT_EQ(run.FileTime, 0x5A9A0000u);
        EXPECT_EQ(run.Kind, "ECS");
        EXPECT_EQ(run.DataOffset, 95);
        // The leading count and the chunk length, 4 bytes each, plus the chunk's 8.
        EXPECT_EQ(run.PackedSize, 16);
        EXPECT_EQ(run.Blocks, 1);
        EXPECT_EQ(w.EndOffset, 115);
        // zlib and stored blocks are sought past unless unpacked; LZRW1-KH
        // chunks are read either way.
        EXPECT_EQ(w.Blocks[0], (std::vector<TBlockSeen>{{bkZlib, unpack, unpack ? zlibBlock : ""},
                                                        {bkStored, unpack, unpack ? "\r\n" : ""},
                                                        {bkEnd, false, ""}}))
            << unpack;
        // No bkEnd follows here: an ECS member ends when its leading count is used up, 12 being
        // the chunk's length field and its 8 bytes.
        EXPECT_EQ(w.Blocks[1], (std::vector<TBlockSeen>{{bkLzrw, true, chunk}})) << unpack;
    }
}

TEST(ArchiveWalk, UnpackedBlocksStraddleTheReadAhead) {
    // Stored blocks of 16384 bytes after an odd start: some of them cross
    // the end of each 64 KB read-ahead.
    std::string data;
    // Running numbers make a lost, repeated or misplaced piece show up. Five full blocks hold
    // 81920 bytes and the text has at least 82020, so a short sixth block follows.
    for (int i = 0; data.size() < 5 * 16384 + 100; ++i)
        data += std::to_string(i) + ",";
    const TBytes a = TArchiveBuilder().Header(0, 1, "odd").StoredMember("C:\\s", data).End().Bytes;
    TMemoryStream s = StreamOf(a);
    const TWalked w = Walk(s, true);
    ASSERT_EQ(w.Entries.size(), 1u);
    std::string joined;
    for (const TBlockSeen& b : w.Blocks[0])
        joined += b.Data;
    EXPECT_EQ(joined, data);
    EXPECT_EQ(w.Entries[0].Blocks, 6);
    // The walk must stop exactly at the end of the bytes, with the end marker consumed.
    EXPECT_EQ(w.EndOffset, static_cast<int64_t>(a.size()));
}

struct TDamageCase {
    const char* what;
    TBytes archive;
    TArchiveFault fault;
    const char* field;
    int64_t offset;
    // Found by GoogleTest through the argument's type, so listings show the description instead of
    // the archive's bytes.
    friend void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.what; }
};

class ArchiveWalkDamage : public testing::TestWithParam<TDamageCase> {};

// Header 16 bytes; an entry "a" has its name length at 16, its kind tag at
// 25 and its data at 29.
using TArc = TArchiveBuilder;
// The expected offset is where the faulty field starts, not where the data ran out: a file time
// with two of its four bytes is named at 21, which is 16 + 4 + 1. A length over the limit is named
// at the length field (29 for 16385), but an allowed length with too few bytes behind it is named
// at the block (33). A filler moves the next entry on by 4, from 16 to 20.
const TDamageCase kDamage[] = {
    {"empty archive", {}, afPastEnd, "title length", 0},
    {"negative title length", TArc().I32(-1).Raw("BOOK").I32(0).I32(0).End().Bytes, afPastEnd,
     "title", 4},
    {"title past the data", TArc().I32(9).Raw("BOOK").Bytes, afPastEnd, "title", 4},
    {"header without its total size", TArc().I32(4).Raw("BOOK").Raw("\x01").Bytes, afPastEnd,
     "total size", 8},
    {"header without its file count", TArc().I32(4).Raw("BOOK").I32(0).Bytes, afPastEnd,
     "file count", 12},
    {"no end marker", TArc().Header().Bytes, afPastEnd, "entry", 16},
    {"no end marker after a filler", TArc().Header().I32(-3).Bytes, afPastEnd, "entry", 20},
    {"stored name past the data", TArc().Header().I32(100).Raw("ab").Bytes, afPastEnd,
     "stored name", 20},
    {"name length far past the data", TArc().Header().I32(0x7FFFFFFF).Bytes, afPastEnd,
     "stored name", 20},
    {"file time cut short", TArc().Header().I32(1).Raw("a").Raw("\x01\x02").Bytes, afPastEnd,
     "file time", 21},
    {"kind tag cut short", TArc().Header().I32(1).Raw("a").I32(0).Raw("EC").Bytes, afPastEnd,
     "kind tag", 25},
    {"unknown kind tag", TArc().Header().Entry("a", "EC3").End().End().Bytes, afUnknownKind,
     "kind tag", 25},
    {"block length cut short", TArc().Header().Entry("a").Raw("\x01").Bytes, afPastEnd,
     "block length", 29},
    {"zlib block longer than its buffer", TArc().Header().Entry("a").I32(16385).Bytes,
     afBlockTooLong, "block length", 29},
    {"stored block longer than its buffer", TArc().Header().Entry("a").I32(-16385).Bytes,
     afBlockTooLong, "block length", 29},
    {"block length of minus 2 to the 31", TArc().Header().Entry("a").I32(INT32_MIN).Bytes,
     afBlockTooLong, "block length", 29},
    {"block past the data", TArc().Header().Entry("a").I32(10).Raw("abc").Bytes, afPastEnd, "block",
     33},
    {"no end of member", TArc().Header().Entry("a").Stored("abc").Bytes, afPastEnd, "block length",
     36},
    {"chunk count cut short", TArc().Header().Entry("a", "ECS").Raw("\x01").Bytes, afPastEnd,
     "chunk count", 29},
    {"chunk length cut short", TArc().Header().Entry("a", "ECS").I32(10).Raw("\x01").Bytes,
     afPastEnd, "chunk length", 33},
    {"chunk longer than its buffer", TArc().Header().Entry("a", "ECS").I32(40000).I32(32784).Bytes,
     afChunkTooLong, "chunk length", 33},
    {"negative chunk length", TArc().Header().Entry("a", "ECS").I32(100).I32(-5).Bytes,
     afChunkTooLong, "chunk length", 33},
    {"chunk past the data", TArc().Header().Entry("a", "ECS").I32(100).I32(50).Raw("ab").Bytes,
     afPastEnd, "chunk", 37},
    {"second member cut short",
     TArc().Header().ZlibMember("C:\\one", "one").Entry("b").I32(5).Bytes,
     // the header, the first member (its head, a stored block of 3 bytes,
     // its end), the head of "b", its block length
     afPastEnd, "block", 16 + 18 + 7 + 4 + 13 + 4},
};

TEST_P(ArchiveWalkDamage, NamesTheFieldAndWhereItStarts) {
    const TDamageCase& c = GetParam();
    for (bool unpack : {true, false}) {
        TMemoryStream s = StreamOf(c.archive);
        try {
            Walk(s, unpack);
            // Reached only if the walk came to an end without throwing. Another type of exception
            // is not caught here and fails the test through GoogleTest.
            ADD_FAILURE() << "no damage found (unpack " << unpack << ")";
        } catch (const EArchiveDamage& e) {
            EXPECT_EQ(e.Fault, c.fault) << unpack;
            EXPECT_STREQ(e.Field, c.field) << unpack;
            EXPECT_EQ(e.Offset, c.offset) << unpack;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveWalkDamage, testing::ValuesIn(kDamage),
                         CaseNameOf<TDamageCase>);

// Builds the exceptions directly, without an archive, one for each fault. The limits in the texts
// agree with the damage table, where 16385 and 32784 are each one too many.
TEST(ArchiveWalkDamage, MessagesNameTheFaultAndTheOffset) {
    EXPECT_STREQ(EArchiveDamage(afPastEnd, "stored name", 20).what(),
                 "stored name at archive offset 20 runs past the end of the data");
    EXPECT_STREQ(EArchiveDamage(afBlockTooLong, "block length", 29).what(),
                 "a block at archive offset 29 is longer than 16384 bytes");
    EXPECT_STREQ(EArchiveDamage(afChunkTooLong, "chunk length", 33).what(),
                 "a chunk length at archive offset 33 is not between 0 and 32783");
    EXPECT_STREQ(EArchiveDamage(afUnknownKind, "kind tag", 25).what(),
                 "the kind tag at archive offset 25 is neither EC2 nor ECS");
}

} // namespace
