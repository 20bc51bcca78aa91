// List markers on the control's window under Windows: GDI draws the disc,
// the ring and the square in the text colour, of the size and at the place
// a browser gives them for 16px Times New Roman (5px across, their box 11px
// left of the text and its bottom 2px above the baseline); numbers end
// where a browser ends them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/htmlview/viewer_frame_win.h"

namespace {

// The pixels of a viewer of 300x200 client pixels in a top-level window.
struct Shown {
    std::vector<COLORREF> Pixels;
    COLORREF At(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * 300 + static_cast<size_t>(x)];
    }
};

Shown Show(const std::string& html) {
    THtViewerFrame f;
    f.v.DefBackground = 0xFFFFFF;
    f.v.htOptions = 0;
    f.v.LoadFromString(html);
    PumpMessages();
    RedrawWindow(f.v.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Shown s;
    TWindowDC dc(f.v.Handle());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            s.Pixels.push_back(GetPixel(dc.Get(), x, y));
    return s;
}

struct Ink {
    int Left = 1000, Top = 1000, Right = -1, Bottom = -1; // inclusive
    int Count = 0;
};

// Pixels of exactly colour c in [l, r) x [t, b).
Ink Find(const Shown& s, COLORREF c, int l, int t, int r, int b) {
    Ink k;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (s.At(x, y) == c) {
                k.Left = std::min(k.Left, x), k.Right = std::max(k.Right, x);
                k.Top = std::min(k.Top, y), k.Bottom = std::max(k.Bottom, y);
                ++k.Count;
            }
    return k;
}

// The lowest row with anything but white in [l, r) x [t, b): the bottom of
// an "x" is the row just above the baseline.
int LowestInk(const Shown& s, int l, int t, int r, int b) {
    int low = -1;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (s.At(x, y) != 0xFFFFFF) low = y;
    return low;
}

TEST(HtmlViewerMarkers, BulletsAreShapesInTheTextColour) {
    const COLORREF ink = RGB(0xC0, 0x20, 0x00);
    // One "x" per item keeps each level's text clear of the next level's
    // bullet; the third level defaults to squares.
    Shown s = Show("<body text=#C02000><ul><li>x<ul><li>x<ul><li>x</ul></ul></ul>");
    struct Level {
        int contentLeft, outerLeft, outerRight, across;
        bool ring;
    } levels[] = {{48, 32, 36, 5, false}, {88, 71, 77, 7, true}, {128, 112, 116, 5, false}};
    int prevBottom = 0;
    for (const auto& lv : levels) {
        SCOPED_TRACE(lv.contentLeft);
        Ink b = Find(s, ink, lv.contentLeft - 30, prevBottom, lv.contentLeft - 2, 200);
        ASSERT_GT(b.Count, 0);
        EXPECT_EQ(b.Left, lv.outerLeft);
        EXPECT_EQ(b.Right, lv.outerRight);
        EXPECT_EQ(b.Bottom - b.Top + 1, lv.across);
        int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
        if (lv.ring) {
            // A ring: its middle shows the page, its edges the ink.
            EXPECT_EQ(s.At(cx, cy), 0xFFFFFFu);
            EXPECT_EQ(s.At(b.Left, cy), ink);
            EXPECT_EQ(s.At(b.Right, cy), ink);
            EXPECT_EQ(s.At(cx, b.Top), ink);
            EXPECT_EQ(s.At(cx, b.Bottom), ink);
            EXPECT_LT(b.Count, 7 * 7 - 9);
        } else {
            EXPECT_EQ(s.At(cx, cy), ink);
            EXPECT_GE(b.Count, 5 * 5 - 4);
        }
        // Only the bullet: nothing of the text font left of the text.
        EXPECT_EQ(LowestInk(s, lv.contentLeft - 30, b.Bottom + 1, lv.contentLeft - 2, b.Bottom + 8),
                  -1);
        // Its box's bottom 2px above the baseline of the item's "x".
        int xBottom = LowestInk(s, lv.contentLeft, b.Top - 8, lv.contentLeft + 10, b.Bottom + 8);
        EXPECT_EQ(xBottom - (b.Bottom - (lv.ring ? 1 : 0)), 2);
        prevBottom = b.Bottom + 3;
    }
    // The third level is a square: its corners are inked too.
    Ink sq = Find(s, ink, 100, prevBottom - 10, 126, prevBottom);
    EXPECT_EQ(sq.Count, 25);
}

// Numbers end a space short of the text, where a browser puts them: "1."
// at 16px inks columns 33 to 42 there, 4px of page before the text at 48.
TEST(HtmlViewerMarkers, NumbersEndASpaceShortOfTheText) {
    Shown s = Show("<ol><li>x</ol>");
    int left = 1000, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 47; ++x)
            if (s.At(x, y) != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(left, 33, 1);
    EXPECT_NEAR(right, 42, 1);
}

} // namespace
