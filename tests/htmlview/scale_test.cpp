// Smooth scaling of pictures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "htmlview/scale.h"

namespace {

uint32_t Grey(uint32_t v) {
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

TEST(HtmlScale, ShrinkingAveragesWhatEachPixelCovers) {
    // A 4x4 board of 2x2 black and white squares halves into its squares'
    // colours; a 2x2 board of single pixels into one grey.
    std::vector<uint32_t> board(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            board[static_cast<size_t>(y) * 4 + static_cast<size_t>(x)] =
                ((x / 2 + y / 2) % 2) ? Grey(255) : Grey(0);
    std::vector<uint32_t> out;
    ScalePixels(board.data(), 4, 4, 2, 2, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{Grey(0), Grey(255), Grey(255), Grey(0)}));
    std::vector<uint32_t> fine = {Grey(0), Grey(255), Grey(255), Grey(0)};
    ScalePixels(fine.data(), 2, 2, 1, 1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Grey(128));
    // A third of each: 0, 90 and 255 across shrink to their mean.
    std::vector<uint32_t> three = {Grey(0), Grey(90), Grey(255)};
    ScalePixels(three.data(), 3, 1, 1, 1, out);
    EXPECT_EQ(out, std::vector<uint32_t>{Grey(115)});
}

TEST(HtmlScale, EnlargingBlendsNeighboursAndKeepsTheEnds) {
    std::vector<uint32_t> two = {Grey(0), Grey(200)};
    std::vector<uint32_t> out;
    ScalePixels(two.data(), 2, 1, 4, 1, out);
    // Centres at -0.25, 0.25, 0.75, 1.25 of the source: the ends as they
    // are, the middle a quarter and three quarters of the way.
    EXPECT_EQ(out, (std::vector<uint32_t>{Grey(0), Grey(50), Grey(150), Grey(200)}));
    // The same size is the picture itself; alpha is scaled as a channel.
    std::vector<uint32_t> pic = {0x80102030u, 0xFF405060u, 0x00000000u, 0x12345678u};
    ScalePixels(pic.data(), 2, 2, 2, 2, out);
    EXPECT_EQ(out, pic);
}

TEST(HtmlScale, BadSizesGiveNothing) {
    std::vector<uint32_t> px = {Grey(1)};
    std::vector<uint32_t> out = {1, 2};
    for (auto [sw, sh, dw, dh] : {std::array{0, 1, 1, 1}, std::array{1, 1, 0, 4},
                                  std::array{1, -1, 1, 1}, std::array{1, 1, 3, -2}}) {
        ScalePixels(px.data(), sw, sh, dw, dh, out);
        EXPECT_TRUE(out.empty());
    }
}

} // namespace
