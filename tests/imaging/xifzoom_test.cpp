// Nearest-cell scaling.
#include <gtest/gtest.h>

#include <vector>

#include "reader/pixels/xifzoom.h"

// Runs a table of small images through ScaledCopy and compares each result, row by row, with cells
// worked out beforehand; the cases enlarge, shrink, keep the size, scale the two axes by different
// factors and ask for an empty image.
TEST(ScaledCopy, NearestSourceCell) {
    struct Case {
        uint32_t sw, sh;
        std::vector<TCell> src;
        uint32_t w, h;
        std::vector<TCell> want;
    } cases[] = {
        {2, 1, {1, 2}, 4, 2, {1, 1, 2, 2, 1, 1, 2, 2}},
        {2, 2, {1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}},
        // Threefold: the step 2 * 65536 div 6 = 21845 is rounded down, so
        // column 3 (3 * 21845 = 65535) still takes source column 0.
        {2, 2, {1, 2, 3, 4}, 6, 4, {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2,
                                    3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 4, 4}},
        {3, 1, {1, 2, 3}, 9, 1, {1, 1, 1, 1, 2, 2, 2, 3, 3}}, // the step is 21845 again
        {1, 3, {1, 2, 3}, 1, 6, {1, 1, 2, 2, 3, 3}},
        {3, 1, {1, 2, 3}, 2, 1, {1, 2}},
        {4, 1, {1, 2, 3, 4}, 2, 1, {1, 3}},
        {3, 1, {1, 2, 3}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TXif src(c.sw, c.sh);
        // The table lists cells row by row, so in a source 2 wide index 3 is column 1 of row 1.
        for (uint32_t i = 0; i < c.sw * c.sh; ++i)
            src.SetCell(int32_t(i % c.sw), int32_t(i / c.sw), c.src[i]);
        auto out = ScaledCopy(src, c.w, c.h);
        // Stops at a wrong size, because the loops below read cells up to the wanted width and
        // height.
        ASSERT_EQ(out->Width, c.w);
        ASSERT_EQ(out->Height, c.h);
        EXPECT_FALSE(out->IsDib());
        std::vector<TCell> got;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                got.push_back(out->CellAt(int32_t(x), int32_t(y)));
        EXPECT_EQ(got, c.want) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    }
}
