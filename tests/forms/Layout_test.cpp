// Alignment of child controls.
#include "duoleaf/forms/Layout.h"

#include <gtest/gtest.h>

TEST(Layout, StripsThenClient) {
    // A reader window: tool panel on top, status bar at the bottom, a right
    // viewer of half the width and a left viewer filling the rest.
    TAlignSlot client{alClient, true, {}}, top{alTop, true, {0, 0, 5, 30}},
        right{alRight, true, {0, 0, 344, 0}}, bottom{alBottom, true, {0, 0, 0, 19}};
    std::vector<TAlignSlot*> slots{&client, &top, &right, &bottom};
    ArrangeAligned(689, 400, slots);
    EXPECT_EQ(top.Bounds, (TBounds{0, 0, 689, 30}));
    EXPECT_EQ(bottom.Bounds, (TBounds{0, 381, 689, 19}));
    EXPECT_EQ(right.Bounds, (TBounds{345, 30, 344, 351}));
    EXPECT_EQ(client.Bounds, (TBounds{0, 30, 345, 351})); // odd width: the left one is wider

    right.Visible = false;
    ArrangeAligned(689, 400, slots);
    EXPECT_EQ(client.Bounds, (TBounds{0, 30, 689, 351}));
}

TEST(Layout, TooSmallAreaGivesNoNegativeSizes) {
    TAlignSlot top{alTop, true, {0, 0, 0, 30}}, bottom{alBottom, true, {0, 0, 0, 19}},
        left{alLeft, true, {0, 0, 50, 0}}, client{alClient, true, {}},
        fixed{alNone, true, {3, 4, 5, 6}};
    std::vector<TAlignSlot*> slots{&top, &bottom, &left, &client, &fixed};
    ArrangeAligned(20, 40, slots);
    EXPECT_EQ(top.Bounds, (TBounds{0, 0, 20, 30}));
    EXPECT_EQ(bottom.Bounds, (TBounds{0, 30, 20, 10}));
    EXPECT_EQ(left.Bounds, (TBounds{0, 30, 20, 0}));
    EXPECT_EQ(client.Bounds, (TBounds{20, 30, 0, 0}));
    EXPECT_EQ(fixed.Bounds, (TBounds{3, 4, 5, 6}));
}
