// Streams and the record reader.
#include "base/MyClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

// Reads F from its start and leaves the position at the end. F must know its size: a GetSize of
// -1, as an unsized TPtrFile gives, would become a huge vector length.
std::vector<uint8_t> Bytes(TFile& F) {
    std::vector<uint8_t> B(size_t(F.GetSize()));
    F.Seek(0);
    F.Read(B.data(), int32_t(B.size()));
    return B;
}

// Only makes up a path; nothing is created. The clock count keeps names of different runs apart,
// which DiskFile needs because its first Open must find no file.
std::string TempName(const char* Tag) {
    return (std::filesystem::temp_directory_path() /
            (std::string(Tag) +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
        .string();
}

} // namespace

// Each row sets Data directly, seeks, then resizes and then writes, so EndPosition is the result
// of all three. Seek itself accepts positions past the end or below zero; it is the write that
// fills the gap or refuses. With one byte of data and position 3, writing two bytes zeroes offsets
// 1 and 2 and ends at 5.
TEST(MyClasses, MemFileSizesAndWrites) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Start;
        int32_t Position;
        int32_t NewSize; // -2: no SetSize
        std::vector<uint8_t> Write;
        std::vector<uint8_t> Data;
        int32_t EndPosition;
    } Cases[] = {
        {"SetSize 0 at 100 empties it at 0", std::vector<uint8_t>(120, 1), 100, 0, {}, {}, 0},
        {"SetSize larger zero-fills, keeps position", {1, 2}, 1, 4, {}, {1, 2, 0, 0}, 1},
        {"SetSize smaller pulls the position back", {1, 2, 3, 4}, 4, 2, {}, {1, 2}, 2},
        {"write past the end leaves a zero gap", {1}, 3, -2, {7, 8}, {1, 0, 0, 7, 8}, 5},
        {"write inside does not grow", {1, 2, 3, 4}, 1, -2, {9}, {1, 9, 3, 4}, 2},
        {"write at a negative position does nothing", {1}, -3, -2, {9}, {1}, -3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemFile F;
        F.Data = C.Start;
        F.Seek(C.Position);
        if (C.NewSize != -2) F.SetSize(C.NewSize);
        if (!C.Write.empty()) F.Write(C.Write.data(), int32_t(C.Write.size()));
        EXPECT_EQ(F.Data, C.Data);
        EXPECT_EQ(F.GetPosition(), C.EndPosition);
        EXPECT_EQ(F.GetSize(), int32_t(C.Data.size()));
        F.Close();
        EXPECT_EQ(F.GetSize(), 0);
        EXPECT_EQ(F.GetPosition(), 0);
    }
}

// The rows apply to a block of four bytes. Got is the count cut to what is left, and 0 for a
// position outside the block or a count below 1: at 2 with count 4 two bytes come and the position
// becomes 4, while at 9 or -1 it stays put.
TEST(MyClasses, MemoryStreamsNeverReadOrWriteOutsideTheirData) {
    struct TCase {
        int32_t Position;
        int32_t Count;
        int32_t Got;
    } Cases[] = {{0, 4, 4}, {2, 4, 2}, {4, 1, 0}, {9, 1, 0}, {-1, 2, 0}, {1, 0, 0}, {1, -5, 0}};
    uint8_t Block[4] = {10, 11, 12, 13};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "at " << C.Position << " count " << C.Count);
        TMemFile M;
        M.Data.assign(Block, Block + 4);
        TPtrFile P(Block, 4);
        for (TFile* F : {static_cast<TFile*>(&M), static_cast<TFile*>(&P)}) {
            uint8_t Out[8];
            // The fill marks bytes that Read has not touched. Got is at most 4, so the check of
            // Out[C.Got] below stays inside the eight bytes and catches a read that stores one
            // byte too many.
            std::memset(Out, 0xCC, sizeof Out);
            F->Seek(C.Position);
            EXPECT_EQ(F->Read(Out, C.Count), C.Got);
            EXPECT_EQ(F->GetPosition(), C.Position + C.Got);
            for (int32_t I = 0; I < C.Got; ++I)
                EXPECT_EQ(Out[I], Block[C.Position + I]);
            EXPECT_EQ(Out[C.Got], 0xCC);
        }
    }
    // A TPtrFile write stops at the end of its block, even after SetSize.
    uint8_t Big[6] = {0, 0, 0, 0, 0, 0x5A};
    // The block is declared one byte shorter than the array, so Big[5] is a guard. SetSize(100)
    // changes the size reported but not the limit for writing: three bytes at 3 are cut to two,
    // and the position stops at 5.
    TPtrFile P(Big, 5);
    P.SetSize(100);
    EXPECT_EQ(P.GetSize(), 100);
    P.Seek(3);
    const uint8_t W[3] = {1, 2, 3};
    P.Write(W, 3);
    EXPECT_EQ(Big[3], 1);
    EXPECT_EQ(Big[4], 2);
    EXPECT_EQ(Big[5], 0x5A);
    EXPECT_EQ(P.GetPosition(), 5);
    P.Seek(1);
    P.SetSize(0);
    EXPECT_EQ(P.GetPosition(), 1); // SetSize leaves the position alone

    // Over const memory (a mapped resource) nothing is written.
    TPtrFile Resource(static_cast<const void*>(Big), 6);
    // W starts with 1 and Big[0] is still 0, so a write that got through would show. The position
    // must not move either.
    Resource.Write(W, 3);
    EXPECT_EQ(Big[0], 0);
    EXPECT_EQ(Resource.GetPosition(), 0);
}

TEST(MyClasses, PtrFileWithoutASizeTrustsItsCreator) {
    uint8_t B[4] = {1, 2, 3, 4};
    // A size of 0 means unknown here, not empty, and GetSize reports it as -1.
    TPtrFile P(B, 0);
    EXPECT_EQ(P.GetSize(), -1);
    uint8_t Out[3] = {0, 0, 0};
    P.Seek(1);
    // Offset 1 plus three bytes ends exactly at the end of B. The caller has to keep to that,
    // since the count is not cut.
    EXPECT_EQ(P.Read(Out, 3), 3); // no size to stop at: the creator vouches
    EXPECT_EQ(Out[0], 2);
    EXPECT_EQ(Out[2], 4);
    P.Seek(0);
    const uint8_t W[2] = {9, 8};
    P.Write(W, 2);
    EXPECT_EQ(B[1], 8);
    EXPECT_EQ(P.GetPosition(), 2);
    // The record reader finds nothing left in it, and nothing is peeked.
    TReader R(P, "unsized");
    EXPECT_EQ(R.Remaining(), 0);
    EXPECT_THROW(R.Int32("value"), EBookError);
    // Starts at a value other than 0 to show that Peek sets it even when it returns null.
    int32_t Available = 5;
    EXPECT_EQ(P.Peek(Available), nullptr);
    EXPECT_EQ(Available, 0);
    TPtrFile None(static_cast<void*>(nullptr), 0);
    // Null memory is the exception to the unsized rule: the read gives 0 instead of following the
    // pointer.
    EXPECT_EQ(None.Read(Out, 1), 0);
}

// The steps build on each other through one file on disk: each scope drops its object before the
// next opens the same name, and the bytes left by one are what the next expects.
TEST(MyClasses, DiskFile) {
    const std::string Name = TempName("myclasses-");
    {
        auto F = TDiskFile::Open(Name); // missing: created
        ASSERT_TRUE(F->IsOpen());
        const uint8_t Data[6] = {1, 2, 3, 4, 5, 6};
        F->Write(Data, 6);
        EXPECT_EQ(F->GetSize(), 6);
        F->Seek(2);
        F->SetSize(50); // larger: nothing at all
        EXPECT_EQ(F->GetSize(), 6);
        EXPECT_EQ(F->GetPosition(), 2);
        uint8_t Out[4] = {0xCC, 0xCC, 0xCC, 0xCC};
        // From position 2 the six bytes hold exactly four more, so this read ends at the end of
        // the file and the next one gets nothing.
        EXPECT_EQ(F->Read(Out, 4), 4);
        EXPECT_EQ(Out[0], 3);
        EXPECT_EQ(F->Read(Out, 4), 0); // at the end: 0, buffer untouched
        EXPECT_EQ(Out[0], 3);
        F->Seek(1);
        // The position moves from 1 to 3, the new end, and bytes 1, 2, 3 remain for the next scope
        // to find. Unlike TMemFile, only shrinking has an effect.
        F->SetSize(3); // smaller: seeks there and cuts
        EXPECT_EQ(F->GetSize(), 3);
        EXPECT_EQ(F->GetPosition(), 3);
        F->Close(); // the file is let go; the object stays usable
        EXPECT_FALSE(F->IsOpen());
        EXPECT_EQ(F->Read(Out, 1), 0);
    }
    {
        auto F = TDiskFile::Open(Name); // existing: kept
        EXPECT_EQ(Bytes(*F), (std::vector<uint8_t>{1, 2, 3}));
    }
    {
        auto F = TDiskFile::CreateNew(Name); // replaced, empty
        EXPECT_EQ(F->GetSize(), 0);
    }
    std::filesystem::remove(Name);
    EXPECT_EQ(TDiskFile::OpenReadOnly(Name), nullptr); // never creates
    EXPECT_FALSE(FileExists(Name));
    // A file that cannot be created: every operation is a no-op.
    auto Bad = TDiskFile::CreateNew(TempName("no-such-dir-") + "/x");
    // The parent folder does not exist, so creation fails. CreateNew still returns an object, so
    // callers must ask IsOpen; OpenReadOnly reports a missing file with null instead.
    EXPECT_FALSE(Bad->IsOpen());
    uint8_t B = 7;
    Bad->Write(&B, 1);
    EXPECT_EQ(Bad->Read(&B, 1), 0);
    EXPECT_EQ(Bad->GetSize(), 0);
}

TEST(MyClasses, FileExistsForFilesAndFolders) {
    EXPECT_TRUE(FileExists(std::filesystem::temp_directory_path().string()));
    EXPECT_TRUE(FileExists(EBOOK_SOURCE_DIR "/tests/base/MyClasses_test.cpp"));
    EXPECT_FALSE(FileExists(EBOOK_SOURCE_DIR "/tests/base/no such file"));
    EXPECT_FALSE(FileExists(""));
}

TEST(MyClasses, ReaderFailsRecordsWithFieldAndOffset) {
    TMemFile F;
    // Offsets 0 to 3 hold the length 3, low byte first, 4 to 6 the text, 7 to 10 INT32_MAX, and 11
    // a lone byte too short for another Int32.
    F.Data = {3, 0, 0, 0, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0x7F, 9};
    TReader R(F, "test block");
    EXPECT_EQ(R.CountedString("name"), "abc");
    EXPECT_EQ(R.Int32("value"), INT32_MAX);
    EXPECT_EQ(R.Remaining(), 1);
    try {
        R.Int32("tail");
        FAIL();
    } catch (const EBookError& E) {
        EXPECT_STREQ(E.what(), "test block: tail needs 4 bytes, only 1 left at offset 11");
    }
    // R keeps no copy of the data, so it can be reused once F is refilled and rewound. These bytes
    // are -16 as a signed number; the message gives the offset where the count began, but the
    // bytes left after it.
    F.Data = {0xF0, 0xFF, 0xFF, 0xFF};
    F.Seek(0);
    try {
        R.Count("entries", 4);
        FAIL();
    } catch (const EBookError& E) {
        EXPECT_STREQ(E.what(),
                     "test block: entries -16 does not fit in the 0 bytes left at offset 0");
    }
}
