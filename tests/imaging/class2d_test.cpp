// The link map: clamped rectangle fills and lookups.
#include <gtest/gtest.h>

#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"

namespace {
// Distinct items to store in the map.
TViewItem* Tag(int n) {
    static TViewItem Items[3];
    return &Items[n];
}
} // namespace

TEST(LinkMap, FillRectClampsIntoTheMap) {
    struct Case {
        int32_t x1, y1, x2, y2;
        int count;                // entries set
        int32_t cornerX, cornerY; // one of them
    } cases[] = {
        {-5, -5, 3, 3, 16, 0, 0},
        {8, 8, 20, 20, 4, 9, 9},
        {2, 3, 2, 3, 1, 2, 3},
        {-9, 2, -3, 2, 1, 0, 2}, // wholly left: collapses onto the edge
        {5, 4, 4, 4, 0, 0, 0},   // X2 < X1: nothing
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 100, 9, 9},
    };
    for (const Case& c : cases) {
        T2D map(10, 10);
        map.FillRect(c.x1, c.y1, c.x2, c.y2, Tag(1));
        int count = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
                count += map.ItemAt(x, y) == Tag(1);
        EXPECT_EQ(count, c.count) << c.x1 << "," << c.y1;
        if (c.count) {
            EXPECT_EQ(map.ItemAt(c.cornerX, c.cornerY), Tag(1));
        }
    }
}

TEST(LinkMap, LaterFillsOwnSharedCellsAndEntriesAreRowMajor) {
    T2D map(6, 3);
    EXPECT_EQ(map.ItemAt(5, 2), nullptr); // a new map is empty
    map.FillRect(0, 0, 3, 1, Tag(1));
    map.FillRect(3, 1, 5, 2, Tag(2));
    EXPECT_EQ(map.ItemAt(2, 1), Tag(1));
    EXPECT_EQ(map.ItemAt(3, 1), Tag(2));
    EXPECT_EQ(map.ItemAt(3, 0), Tag(1));
    EXPECT_EQ(map.Cells[size_t(1 * 6 + 3)], Tag(2));
    map.MoveTo(4, 2);
    EXPECT_EQ(*map.Cursor, Tag(2));
    map.Clear();
    EXPECT_EQ(map.ItemAt(3, 1), nullptr);
    T2D none(0, -3);
    none.FillRect(0, 0, 5, 5, Tag(1)); // an empty map takes nothing
    EXPECT_TRUE(none.Cells.empty());
}
