// Pixel views and row routines: layout in memory, clipping, keyed copies,
// the blend formula with its two special levels, mirroring, grabbing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "reader/pixels/xif3.h"

namespace {

// The view's cells as the rows appear on screen, top row first.
std::vector<TCell> Rows(TXif& v) {
    std::vector<TCell> out;
    for (uint32_t y = 0; y < v.Height; ++y)
        for (uint32_t x = 0; x < v.Width; ++x)
            out.push_back(v.CellAt(int32_t(x), int32_t(y)));
    return out;
}

// Takes one value for each cell in screen order, so a literal reads like the picture. A list that
// is too short throws from at(), while surplus values are ignored.
void Fill(TXif& v, std::vector<TCell> topDown) {
    size_t i = 0;
    for (uint32_t y = 0; y < v.Height; ++y)
        for (uint32_t x = 0; x < v.Width; ++x)
            v.SetCell(int32_t(x), int32_t(y), topDown.at(i++));
}

// The blend formula written out per byte, independently of the row code.
TCell RefBlend(TCell s, TCell d, unsigned level) {
    // The level is the destination's share out of 256. Both products are cut down separately
    // before they are added, so mixing 255 with 255 at level 128 gives 127 + 127 = 254, not 255.
    // Byte 3 is taken from the destination.
    TCell r = d & 0xFF000000u;
    for (int b = 0; b < 3; ++b) {
        unsigned db = (d >> (8 * b)) & 0xFF, sb = (s >> (8 * b)) & 0xFF;
        r |= ((db * level / 256) + (sb * (256 - level) / 256)) << (8 * b);
    }
    return r;
}

} // namespace

TEST(ViewsLayout, ClearWhiteIsSixWhiteCellsInMemory) {
    TXif v(3, 2);
    v.Clear(0x00FFFFFF);
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0x00};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(v.Bits);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0, std::memcmp(bytes + std::ptrdiff_t(4) * i, white, 4)) << i;
}

TEST(ViewsLayout, RowsAreStoredBottomUp) {
    TXif v(4, 3);
    v.Clear(0);
    v.SetCell(0, 0, 0x11);
    v.SetCell(3, 2, 0x22);
    v.SetCell(1, 1, 0x33);
    EXPECT_EQ(v.Bits[2 * 4 + 0], 0x11u); // top-left: start of the last row in memory
    EXPECT_EQ(v.Bits[0 * 4 + 3], 0x22u); // bottom-right: end of the first row
    EXPECT_EQ(v.Bits[1 * 4 + 1], 0x33u);
    // Stride counts bytes and is positive although the rows run upwards: 4 cells of 4 bytes.
    EXPECT_EQ(v.Stride, 16);
}

TEST(ViewsCopy, ClipsAtRightAndBottomEdges) {
    // The position is where the source's top left cell lands; the counts are the destination
    // columns and rows that receive something. At x = -2 source columns 2 to 4 land on 0 to 2, so
    // three columns remain of five.
    struct Case {
        int32_t x, y;
        int columns, rows;
    } cases[] = {
        {8, 0, 2, 3},  // Width - 2: two columns
        {10, 0, 0, 0}, // at the right edge: nothing
        {11, 0, 0, 0}, // beyond
        {0, 4, 5, 2},  // two rows above the bottom
        {0, 6, 0, 0},  // at the bottom edge
        {-2, 0, 3, 3}, // left of the view: the visible part only
        {0, -1, 5, 2}, // above: the visible rows only
        {INT32_MAX, 0, 0, 0}, {INT32_MIN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TXif src(5, 3), dst(10, 6);
        // Cells count as copied when they are not 0, so the source needs a colour other than 0 and
        // the destination must start at 0.
        src.Clear(0x00ABCDEF);
        dst.Clear(0);
        src.CopyTo(dst, c.x, c.y);
        int columns = 0, rows = 0;
        for (int32_t x = 0; x < 10; ++x) {
            bool any = false;
            for (int32_t y = 0; y < 6; ++y)
                any |= dst.CellAt(x, y) != 0;
            columns += any;
        }
        for (int32_t y = 0; y < 6; ++y) {
            bool any = false;
            for (int32_t x = 0; x < 10; ++x)
                any |= dst.CellAt(x, y) != 0;
            rows += any;
        }
        EXPECT_EQ(columns, c.columns) << c.x << "," << c.y;
        EXPECT_EQ(rows, c.rows) << c.x << "," << c.y;
    }
}

TEST(ViewsCopy, CopyRectMovesTheNamedBlockWithAllFourBytes) {
    TXif src(3, 3), dst(4, 4);
    Fill(src, {1, 2, 3, 4, 5, 6, 7, 8, 0xFF000009});
    dst.Clear(0);
    // The arguments are the target position, the size, then the source position: the 2 by 2 block
    // 5, 6, 8, 0xFF000009 goes from (1, 1) to (2, 1).
    src.CopyRect(dst, 2, 1, 2, 2, 1, 1);
    EXPECT_EQ(Rows(dst),
              (std::vector<TCell>{0, 0, 0, 0, 0, 0, 5, 6, 0, 0, 8, 0xFF000009, 0, 0, 0, 0}));
}

TEST(ViewsCopy, SourceRectangleOutsideTheSourceIsCut) {
    TXif src(2, 2), dst(4, 4);
    Fill(src, {1, 2, 3, 4});
    dst.Clear(0);
    src.CopyRect(dst, 0, 0, 4, 4, 1, 1); // only (1, 1) of the source exists
    EXPECT_EQ(dst.CellAt(0, 0), 4u);
    EXPECT_EQ(dst.CellAt(1, 0), 0u);
    EXPECT_EQ(dst.CellAt(0, 1), 0u);
}

TEST(ViewsKeyed, KeyComparesAllThirtyTwoBits) {
    const TCell key = 0x00FFFFFF;
    TXif src(4, 1), dst(4, 1);
    Fill(src, {key, 0x01FFFFFF, 0x00123456, key});
    dst.Clear(0x00777777);
    src.KeyedCopyTo(dst, 0, 0, key);
    EXPECT_EQ(Rows(dst), (std::vector<TCell>{0x00777777, 0x01FFFFFF, 0x00123456, 0x00777777}));
}

TEST(ViewsBlend, LevelsAndTheFormula) {
    // At level 64 the source keeps 192 of 256 parts: 254 * 192 / 256 is 190.5, cut to 0xBE. At 254
    // black over white gives 255 * 254 / 256 = 253, or 0xFD, so that level still goes through the
    // formula.
    struct Case {
        uint8_t level;
        TCell src, dst, want;
    } cases[] = {
        {128, 0x000000FF, 0x00FFFFFF, 0x007F7FFE}, // blue 254, green 127, red 127
        {128, 0x000000FF, 0xAAFFFFFF, 0xAA7F7FFE}, // byte 3 of the destination kept
        {64, 0x00FEFEFE, 0x00000000, 0x00BEBEBE},  // three quarters of the source
        {1, 0x00FEFEFE, 0x00FFFFFF, 0x00FDFDFD},   // 255 * 1 / 256 + 254 * 255 / 256
        {254, 0x00000000, 0x00FFFFFF, 0x00FDFDFD},
        {0, 0x00123456, 0x00ABCDEF, 0x00ABCDEF},   // level 0 draws nothing
        {255, 0xEE123456, 0x00ABCDEF, 0xEE123456}, // 255 is a keyed copy, all four bytes
        {255, 0x00FFFFFF, 0x00ABCDEF, 0x00ABCDEF}, // ... which leaves the key out
        {128, 0x00FFFFFF, 0x00ABCDEF, 0x00ABCDEF}, // key cells are never blended
        {128, 0x01FFFFFF, 0x00000000, 0x007F7F7F}, // byte 3 differs from the key: blended
    };
    for (const Case& c : cases) {
        TXif src(1, 1), dst(1, 1);
        src.SetCell(0, 0, c.src);
        dst.SetCell(0, 0, c.dst);
        src.BlendTo(dst, 0, 0, 0x00FFFFFF, c.level);
        EXPECT_EQ(dst.CellAt(0, 0), c.want) << std::hex << int(c.level) << " " << c.src;
    }
}

TEST(ViewsRows, VectorAndTailPathsMatchTheFormulaExactly) {
    std::mt19937 rng(7);
    const TCell key = 0x00FFFFFF;
    // Lengths from 0 to 37 cover the empty row and, for a vector step of 4 or 8 cells, each
    // possible remainder after several full steps.
    for (int32_t count = 0; count <= 37; ++count) {
        // The rows start one cell into the vectors and end one cell before their end. Comparing
        // whole vectors therefore also catches a write just outside the row.
        std::vector<TCell> src(count + 2), dst(count + 2);
        for (auto& c : src)
            c = (rng() & 3) == 0 ? key : rng();
        for (auto& c : dst)
            c = rng();
        // Levels 0 and 255 are absent because the formula does not describe them: at 0 it would
        // give the source colour, where BlendTo draws nothing.
        for (unsigned level : {1u, 2u, 64u, 127u, 128u, 200u, 254u}) {
            std::vector<TCell> got = dst, want = dst;
            BlendCells(src.data() + 1, got.data() + 1, count, uint8_t(level), key);
            // The expected cells are worked out from dst, which the call leaves alone, because got
            // already holds the result.
            for (int32_t i = 0; i < count; ++i)
                if (src[i + 1] != key) want[i + 1] = RefBlend(src[i + 1], dst[i + 1], level);
            ASSERT_EQ(got, want) << "count " << count << " level " << level;
        }
        std::vector<TCell> got = dst, want = dst;
        KeyedCopyCells(src.data() + 1, got.data() + 1, count, key);
        for (int32_t i = 0; i < count; ++i)
            if (src[i + 1] != key) want[i + 1] = src[i + 1];
        ASSERT_EQ(got, want) << "keyed, count " << count;
    }
}

TEST(ViewsRows, ReverseAndFill) {
    struct Case {
        std::vector<TCell> in, out;
    } cases[] = {{{}, {}},
                 {{1}, {1}},
                 {{1, 2}, {2, 1}},
                 {{1, 2, 3, 4}, {4, 3, 2, 1}},
                 {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}};
    // The case is taken by value because the cells are reversed in place. An empty row and the
    // middle cell of an odd row must come through unchanged.
    for (Case c : cases) {
        ReverseCells(c.in.data(), int32_t(c.in.size()));
        EXPECT_EQ(c.in, c.out);
    }
    std::vector<TCell> cells(6, 0);
    FillCells(9, cells.data() + 1, 4);
    EXPECT_EQ(cells, (std::vector<TCell>{0, 9, 9, 9, 9, 0}));
}

TEST(ViewsXif, MirrorFrameAndFill) {
    TXif row(4, 2);
    Fill(row, {1, 2, 3, 4, 5, 6, 7, 8});
    row.MirrorRows();
    EXPECT_EQ(Rows(row), (std::vector<TCell>{4, 3, 2, 1, 8, 7, 6, 5}));
    TXif narrow(1, 3);
    Fill(narrow, {1, 2, 3});
    narrow.MirrorRows();
    EXPECT_EQ(Rows(narrow), (std::vector<TCell>{1, 2, 3}));

    TXif v(5, 5);
    v.Clear(0);
    // Both corners belong to the rectangle, so equal corners give a single cell rather than
    // nothing.
    v.FrameRect(2, 2, 2, 2, 7);
    int set = 0;
    for (TCell c : Rows(v))
        set += c == 7;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(v.CellAt(2, 2), 7u);

    v.Clear(0);
    // Corners (0, 0) and (3, 2) enclose 4 by 3 cells; the two inner ones, (1, 1) and (2, 1), stay
    // 0.
    v.FrameRect(0, 0, 3, 2, 7);
    EXPECT_EQ(Rows(v), (std::vector<TCell>{7, 7, 7, 7, 0, 7, 0, 0, 7, 0, 7, 7, 7,
                                           7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    v.Clear(0);
    v.FillRect(1, 3, 2, 9, 5); // reaches below the view: cut at the edge
    v.FillRect(3, 3, 2, 4, 6); // X2 < X1: nothing
    EXPECT_EQ(Rows(v), (std::vector<TCell>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 5, 5, 0, 0, 0, 5, 5, 0, 0}));
}

TEST(ViewsXif, GrabFromTakesTheBlockAtThePosition) {
    TXif big(4, 3), part(2, 2);
    Fill(big, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    part.GrabFrom(big, 1, 1);
    EXPECT_EQ(Rows(part), (std::vector<TCell>{6, 7, 10, 11}));
    // Cleared first, so that cells without a source keep the 0 and do not show values from the
    // first grab.
    part.Clear(0);
    part.GrabFrom(big, 3, 2); // only the corner cell exists in the source
    EXPECT_EQ(Rows(part), (std::vector<TCell>{12, 0, 0, 0}));
}

TEST(ViewsXif, AllocateGivesANewSizeAndEmptyViewsAreSafe) {
    TXif v(2, 2);
    v.Allocate(3, 1, false);
    EXPECT_EQ(v.Width, 3u);
    EXPECT_EQ(v.Height, 1u);
    EXPECT_EQ(v.Stride, 12);
    TXif empty(0, 0), dst(2, 2);
    // Filled with 1 so that a different value written from the empty view would show in the
    // comparison at the end.
    dst.Clear(1);
    empty.CopyTo(dst, 0, 0);
    empty.BlendTo(dst, 0, 0, 0, 128);
    dst.CopyTo(empty, 0, 0);
    empty.MirrorRows();
    empty.Clear(3);
    EXPECT_EQ(Rows(dst), (std::vector<TCell>{1, 1, 1, 1}));
    // A lookup outside the view reads 0, even after Clear(3).
    EXPECT_EQ(empty.CellAt(0, 0), 0u);
}
