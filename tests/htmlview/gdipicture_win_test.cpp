// The GDI host draws a picture at another size smoothly: a real BMP decoded
// by the system, drawn shrunk and enlarged onto a GDI bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/handles_win.h"
#include "htmlview/gdihost_win.h"

namespace {

// A 24-bit BMP file of one row of grey pixels.
std::vector<uint8_t> GreyRow(const std::vector<uint8_t>& greys) {
    int w = static_cast<int>(greys.size());
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> f(54 + static_cast<size_t>(stride), 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, static_cast<uint32_t>(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
            f[54 + static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] =
                greys[static_cast<size_t>(x)];
    return f;
}

// The grey levels GDI shows after the host draws the picture at w x 1.
std::vector<int> Drawn(const std::vector<uint8_t>& greys, int w) {
    TScopedMemDC dc(CreateCompatibleDC(nullptr));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(bi.bmiHeader), w, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    TScopedBitmap bmp(CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    EXPECT_NE(bits, nullptr);
    if (!bits) return {};
    TSelectObject selected(dc.Get(), bmp.Get());
    THtGdiHost host(dc.Get(), nullptr, nullptr);
    std::vector<uint8_t> file = GreyRow(greys);
    int pw = 0, ph = 0;
    int id = host.DecodePicture(file.data(), file.size(), pw, ph);
    EXPECT_GE(id, 0);
    EXPECT_EQ(pw, static_cast<int>(greys.size()));
    host.DrawPicture(id, {0, 0, w, 1});
    GdiFlush();
    std::vector<int> out;
    for (int x = 0; x < w; ++x)
        out.push_back(static_cast<int>(static_cast<uint32_t*>(bits)[x] & 0xFF));
    return out;
}

TEST(HtmlGdiPicture, ScaledPicturesAreSmoothed) {
    // Shrunk: each drawn pixel is the mean of the two it covers.
    EXPECT_EQ(Drawn({0, 255, 0, 255, 40, 60}, 3), (std::vector<int>{128, 128, 50}));
    // Enlarged: a blend between neighbours, the ends kept.
    EXPECT_EQ(Drawn({0, 200}, 4), (std::vector<int>{0, 50, 150, 200}));
    // At its own size, as it is.
    EXPECT_EQ(Drawn({0, 17, 255}, 3), (std::vector<int>{0, 17, 255}));
}

} // namespace
