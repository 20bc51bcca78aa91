// Book pictures: entries read from real bzip2 streams, cell order, the
// picture list, and damaged entries.
#include <gtest/gtest.h>

#include "imaging_fixtures.h"
#include "reader/pixels/imageclass.h"

using namespace fixtures;

namespace {

// Images is shared by all tests of the program. Clearing it on both sides keeps pictures from
// leaking in or out, also when a fatal assertion ends a test early.
struct ImagesFixture : ::testing::Test {
    void SetUp() override { ClearImages(); }
    void TearDown() override { ClearImages(); }
};

using ImageEntries = ImagesFixture;

} // namespace

TEST_F(ImageEntries, CellsComeStraightFromTheStreamBottomRowFirst) {
    // raw holds four bytes a cell, lowest byte first: 00 00 FF 00 becomes 0x00FF0000. In the 1 x 2
    // case the 0x11 row is stored first and so has to appear at y = 1.
    struct Case {
        uint32_t w, h;
        std::vector<uint8_t> raw;
        std::vector<uint32_t> topDown;
    } cases[] = {
        {2, 1, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x00FF0000, 0x000000FF}},
        {1, 2, {0x11, 0x11, 0x11, 0x00, 0x22, 0x22, 0x22, 0x00}, {0x00222222, 0x00111111}},
        // The fourth byte goes into the cell unchanged.
        {1, 1, {0xFF, 0xFF, 0xFF, 0x07}, {0x07FFFFFF}},
    };
    // Baseline 3 and Overlap 2 differ from each other and from zero, so a swapped or skipped
    // header field shows.
    for (const Case& c : cases) {
        auto s = MemStream(ImageEntry(3, 2, int32_t(c.w), int32_t(c.h), Bz2(c.raw)));
        TImageItem item(*s);
        EXPECT_EQ(item.Baseline, 3);
        EXPECT_EQ(item.Overlap, 2);
        ASSERT_EQ(item.ImageWidth(), c.w);
        ASSERT_EQ(item.ImageHeight(), c.h);
        EXPECT_FALSE(item.Image->IsDib());
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                EXPECT_EQ(item.Image->CellAt(int32_t(x), int32_t(y)), c.topDown[y * c.w + x]);
        EXPECT_EQ(s->GetPosition(), s->GetSize()); // the stream stands after the entry
    }
}

TEST_F(ImageEntries, AddImageKeepsBlockOrderAndClearEmpties) {
    std::vector<uint8_t> block;
    // The grey value doubles as the Baseline, which ties each header to its own cells when the
    // order is checked.
    for (uint8_t grey : {0x10, 0x20, 0x30}) {
        auto e = ImageEntry(grey, 0, 1, 1, Bz2({grey, grey, grey, 0}));
        block.insert(block.end(), e.begin(), e.end());
    }
    // An entry with no cells: width 0, its stream empty but valid.
    auto empty = ImageEntry(0, 0, 0, 5, Bz2({}));
    block.insert(block.end(), empty.begin(), empty.end());
    auto s = MemStream(block);
    // Each call starts where the one before left the stream, so an entry that read too much or too
    // little would spoil those after it.
    for (int i = 0; i < 4; ++i)
        AddImage(*s);
    // Fatal, because the loop below indexes Images directly.
    ASSERT_EQ(Images.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // For i = 1 this expects Baseline 0x20 and the cell 0x00202020.
        EXPECT_EQ(Images[size_t(i)]->Baseline, 0x10 * (i + 1));
        EXPECT_EQ(ImageAt(i)->Image->CellAt(0, 0), 0x00101010u * uint32_t(i + 1));
    }
    EXPECT_EQ(ImageAt(3)->ImageWidth(), 0u);
    // An index outside the list, past the end or negative, yields null and does not throw.
    EXPECT_EQ(ImageAt(4), nullptr);
    EXPECT_EQ(ImageAt(-1), nullptr);
    ClearImages();
    EXPECT_TRUE(Images.empty());
}

TEST_F(ImageEntries, ShortStreamLeavesTheRemainingCellsZero) {
    // Three of six cells' bytes; the rest must read 0, not whatever the
    // allocator left there.
    std::vector<uint8_t> raw(12, 0xAB);
    auto s = MemStream(ImageEntry(0, 0, 3, 2, Bz2(raw)));
    TImageItem item(*s);
    // Stored bottom row first: the bottom row is full, the top row zero.
    for (int32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(item.Image->CellAt(x, 1), 0xABABABABu);
        EXPECT_EQ(item.Image->CellAt(x, 0), 0u);
    }
}

TEST_F(ImageEntries, LongerStreamFillsTheCellsAndIsAccepted) {
    // 2 x 2 cells take 16 bytes; the other 100000 are surplus. Book pictures tolerate that,
    // whereas DecodePicture refuses a stream of the wrong length.
    std::vector<uint8_t> raw(4 * 4 + 100000, 0x5A);
    auto s = MemStream(ImageEntry(0, 0, 2, 2, Bz2(raw)));
    TImageItem item(*s);
    EXPECT_EQ(item.Image->CellAt(1, 1), 0x5A5A5A5Au);
}

TEST_F(ImageEntries, DamagedEntriesFailWithAClearMessageAndAddNothing) {
    // Sixteen bytes are exactly 2 x 2 cells, so entries built from this stream fail for their
    // damage and not for their size.
    const std::vector<uint8_t> good = Bz2(std::vector<uint8_t>(16, 1));
    std::vector<uint8_t> corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0x55;
    // ImageEntry writes the length of the stream it is given, so this entry is consistent in
    // itself and it is the bzip2 data that stops early.
    std::vector<uint8_t> cut(good.begin(), good.end() - 6);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // a part of the error text
    } cases[] = {
        {"not bzip2", ImageEntry(0, 0, 2, 2, {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!'}),
         "not a bzip2 stream"},
        {"corrupt", ImageEntry(0, 0, 2, 2, corrupt), "bzip2"},
        {"ends early", ImageEntry(0, 0, 2, 2, cut), "ends before"},
        {"too large", ImageEntry(0, 0, 5000, 5000, good), "size limit"},
        {"negative height", ImageEntry(0, 0, 2, -1, good), "size limit"},
        {"no rows but absurdly wide", ImageEntry(0, 0, int32_t(0x805A4208), 0, good), "size limit"},
        {"length beyond data",
         [&] {
             auto e = ImageEntry(0, 0, 2, 2, good);
             // The length field was written before the cut and now promises three bytes more than
             // the stream has.
             e.resize(e.size() - 3);
             return e;
         }(),
         "does not fit"},
        {"negative length",
         [&] {
             auto e = ImageEntry(0, 0, 2, 2, good);
             // Bytes 5 to 8 hold the stream length, after four bytes of Baseline and one of
             // Overlap; all ones read as -1.
             e[5] = e[6] = e[7] = e[8] = 0xFF;
             return e;
         }(),
         "does not fit"},
        {"header cut", {1, 0, 0, 0, 0, 9, 0}, "picture"},
        {"nothing", {}, "image entry"},
    };
    for (const Case& c : cases) {
        auto s = MemStream(c.bytes);
        // Caught by hand because the text matters as well as the type: each fault has to be named
        // by its own message.
        try {
            AddImage(*s);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
        // A failed read must leave no half-built item in the list.
        EXPECT_TRUE(Images.empty()) << c.name;
    }
}
