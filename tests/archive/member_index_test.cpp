// The restore through the member index against the walk from the header.
// One indexed component answers a sequence of requests (so its index grows
// and is used), and every answer must be the one a fresh walk gives: over
// the archives of the reader's tests and of duoleaf-pack's layout, and over
// many randomly damaged copies of them (bytes changed, cut off, inserted).
// Then what the index is for: a request costs the same stream work
// wherever its member lies.
#include "duoleaf/archive/backup.h"

#include <gtest/gtest.h>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/restore_run.h"
#include "tests/support/archive_builder.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_folder.h"

#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using TArc = TArchiveBuilder;

TMemoryStream StreamOf(const TBytes& b) {
    TMemoryStream s;
    if (!b.empty()) s.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    s.SetPosition(0);
    return s;
}

// Archives with every kind of member, fillers and a name stored twice.
std::vector<TBytes> BaseArchives() {
    std::vector<TBytes> a;
    a.push_back(FromHex(kFixtureHex));
    a.push_back(ArchiveOf({
        {"c:\\b\\Book.rea", "c:\\b\\bookbegin.htm\r\nc:\\b\\p1.htm\r\nc:\\b\\p2.htm\r\n"},
        {"c:\\b\\p1.htm", "<p>one</p>" + std::string(20000, 'x')},
        {"c:\\b\\pics\\p2.htm", Random(17000, 1), true},
        {"c:\\b\\P1.HTM", "a second p1, never found"},
        {"c:\\b\\empty.txt", ""},
        {"c:\\b\\last.gif", Random(40000, 2)},
    }));
    a.push_back(TArc()
                    .Header(70, 4)
                    .ZlibMember("C:\\z\\a.htm", "alpha " + std::string(300, 'a'))
                    .I32(-1)
                    .Entry("C:\\z\\l.bin", "ECS")
                    .I32(4 + 3 + 4 + 7)
                    .Chunk({0x80, 'o', 'k'})
                    .Chunk({0x00, 0x80, 0x00, 0x00, 0x00, 0x00, '!'})
                    .Entry("C:\\z\\s.bin")
                    .Stored("stored")
                    .Zlib("zlib", 9)
                    .End()
                    .ZlibMember("C:\\z\\b.htm", "beta")
                    .End()
                    .Bytes);
    return a;
}

const std::vector<std::string> kRequests = {"p1.htm", "last.gif",  "book.rea", "b.htm",
                                            "a.htm",  "missing",   "hi.txt",   "run.bin",
                                            "l.bin",  "EMPTY.TXT", "s.bin",    "p2.htm"};

// A copy of archive with damage chosen by seed: bytes changed, the archive
// cut short, or bytes put in.
TBytes Damaged(const TBytes& archive, unsigned seed) {
    std::mt19937 g(seed);
    TBytes b = archive;
    const size_t n = b.size();
    switch (g() % 3) {
    case 0:
        for (unsigned k = 1 + g() % 3; k > 0; --k)
            b[g() % n] = static_cast<uint8_t>(g());
        break;
    case 1:
        b.resize(g() % n);
        break;
    default:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(g() % n), 1 + g() % 6,
                 static_cast<uint8_t>(g()));
        break;
    }
    return b;
}

// Every request of kRequests (in an order, with a progress stop or without
// a progress handler, chosen by seed) through one indexed component, each
// against a fresh walk.
void ExpectSameAnswers(const TBytes& archive, unsigned seed, bool toFile) {
    std::mt19937 g(seed);
    std::vector<std::string> requests = kRequests;
    std::shuffle(requests.begin(), requests.end(), g);
    TBackupFile indexed;
    indexed.UseMemberIndex = true;
    TMemoryStream indexedArchive = StreamOf(archive);
    TTempFolder folder("duoleaf-index");
    for (const std::string& name : requests) {
        // Stop at some progress event now and then.
        const int stopAt = g() % 4 == 0 ? 1 + static_cast<int>(g() % 4) : 0;
        // The reader sets no progress handler: the index sums up then.
        const bool withProgress = g() % 3 != 0;
        TRestoreRun runs[2];
        for (bool useIndex : {false, true}) {
            TMemoryStream fresh = StreamOf(archive);
            TStream& a = useIndex ? indexedArchive : fresh;
            a.SetPosition(0);
            TBackupFile walk;
            TBackupFile& backup = useIndex ? indexed : walk;
            if (toFile) {
                TFileStream out((folder / (useIndex ? "index.bin" : "walk.bin")).string(),
                                fmCreate);
                runs[useIndex] = RunRestore(backup, a, out, name, stopAt, withProgress);
            } else {
                TMemoryStream out;
                out.WriteBuffer("old bytes", 9);
                runs[useIndex] = RunRestore(backup, a, out, name, stopAt, withProgress);
            }
        }
        ASSERT_EQ(runs[1].Text(), runs[0].Text())
            << "seed " << seed << ", request " << name << ", stop at " << stopAt
            << (withProgress ? "" : ", no progress handler");
    }
}

TEST(MemberIndex, AnswersAsTheWalkOnEveryArchive) {
    const std::vector<TBytes> archives = BaseArchives();
    for (size_t i = 0; i < archives.size(); ++i) {
        ExpectSameAnswers(archives[i], static_cast<unsigned>(i), false);
        ExpectSameAnswers(archives[i], static_cast<unsigned>(i + 100), true);
    }
}

TEST(MemberIndex, AnswersAsTheWalkOnDamagedArchives) {
    const std::vector<TBytes> archives = BaseArchives();
    for (unsigned seed = 0; seed < 600; ++seed) {
        const TBytes& base = archives[seed % archives.size()];
        ExpectSameAnswers(Damaged(base, seed), seed, seed % 10 == 0);
        if (HasFatalFailure()) return;
    }
}

// Counts the calls that reach a stream.
class TCountingStream : public TMemoryStream {
  public:
    int32_t Read(void* b, int32_t n) override {
        ++reads;
        if (throwAt > 0 && reads == throwAt) throw std::bad_alloc();
        return TMemoryStream::Read(b, n);
    }
    int64_t Seek(int64_t o, TSeekOrigin origin) override {
        ++seeks;
        return TMemoryStream::Seek(o, origin);
    }
    int reads = 0, seeks = 0;
    int throwAt = 0;
};

TBytes ManyMembers(int count) {
    std::vector<TArchiveFile> files;
    files.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        files.push_back({"C:\\book\\m" + std::to_string(i) + ".htm",
                         "<p>member " + std::to_string(i) + "</p>" + std::string(3000, 'm')});
    return ArchiveOf(files);
}

TEST(MemberIndex, ARequestCostsTheSameWhereverItsMemberLies) {
    TCountingStream archive;
    const TBytes bytes = ManyMembers(2000);
    archive.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    TBackupFile backup;
    backup.UseMemberIndex = true;
    auto cost = [&](const char* name) {
        archive.SetPosition(0);
        archive.reads = archive.seeks = 0;
        TMemoryStream out;
        EXPECT_TRUE(backup.RestoreFileToStream(archive, out, name)) << name;
        return archive.reads + archive.seeks;
    };
    cost("m1999.htm"); // the first request walks the archive once
    const int last = cost("m1999.htm"), first = cost("m0.htm"), middle = cost("m1000.htm");
    EXPECT_EQ(last, first);
    EXPECT_EQ(middle, first);
    EXPECT_LT(first, 20);
    // A name the index does not hold walks no further than the end marker,
    // once.
    cost("m5.htm");
    archive.SetPosition(0);
    TMemoryStream out;
    EXPECT_FALSE(backup.RestoreFileToStream(archive, out, "none.htm"));
    archive.reads = archive.seeks = 0;
    archive.SetPosition(0);
    EXPECT_FALSE(backup.RestoreFileToStream(archive, out, "none.htm"));
    EXPECT_LT(archive.reads + archive.seeks, 10);
}

TEST(MemberIndex, AnotherStreamOrSizeGetsAnIndexOfItsOwn) {
    const TBytes one = ArchiveOf({{"C:\\a.htm", "first book"}});
    const TBytes two = ArchiveOf({{"C:\\b.htm", "second book, longer"}, {"C:\\a.htm", "other a"}});
    TBackupFile backup;
    backup.UseMemberIndex = true;
    TMemoryStream a = StreamOf(one), b = StreamOf(two), out;
    EXPECT_TRUE(backup.RestoreFileToStream(a, out, "a.htm"));
    EXPECT_FALSE(backup.RestoreFileToStream(b, out, "c.htm"));
    b.SetPosition(0);
    out.Clear();
    EXPECT_TRUE(backup.RestoreFileToStream(b, out, "a.htm"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Memory()), 7), "other a");
    // The same stream grown: its index is made again.
    a.SetPosition(0);
    a.SetSize(0);
    a.WriteBuffer(two.data(), static_cast<int32_t>(two.size()));
    a.SetPosition(0);
    out.Clear();
    EXPECT_TRUE(backup.RestoreFileToStream(a, out, "b.htm"));
}

// Memory that runs out while the index is built changes no answer: that
// restore walks from the header, and a later one builds the index anew.
TEST(MemberIndex, AFailureWhileIndexingFallsBackToTheWalk) {
    const TBytes bytes = ManyMembers(50);
    for (int throwAt : {1, 2, 5, 40}) {
        TCountingStream archive;
        archive.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        archive.SetPosition(0);
        archive.throwAt = throwAt;
        TBackupFile backup;
        backup.UseMemberIndex = true;
        TMemoryStream out;
        EXPECT_TRUE(backup.RestoreFileToStream(archive, out, "m30.htm")) << throwAt;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Memory()), 13), "<p>member 30<")
            << throwAt;
        EXPECT_EQ(backup.MembersRead(), 31) << throwAt;
        EXPECT_EQ(backup.ErrorCode(), 0) << throwAt;
        archive.SetPosition(0);
        out.Clear();
        EXPECT_TRUE(backup.RestoreFileToStream(archive, out, "m49.htm")) << throwAt;
    }
}

} // namespace
