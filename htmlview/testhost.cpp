// The test host.
#include "htmlview/testhost.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>

#include "base/littleendian.h"

namespace {

// An uncompressed 24-bit BMP file of width x height pixels, pixel(x, y)
// giving each (rows top-down, 0x00BBGGRR).
template <class TPixel> std::vector<uint8_t> EncodeBmp(int width, int height, const TPixel& pixel) {
    width = std::max(0, width);
    height = std::max(0, height);
    // BMP rows are padded to a multiple of 4 bytes: 1 pixel takes (3 + 3) & ~3 = 4, 3 pixels take
    // 12.
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    uint32_t dataSize = static_cast<uint32_t>(stride * static_cast<size_t>(height));
    // The zero fill also supplies the row padding and the header fields not set below, the
    // compression among them.
    std::vector<uint8_t> v(54 + static_cast<size_t>(dataSize), 0);
    uint8_t* h = v.data();
    h[0] = 'B', h[1] = 'M';
    PutLE32(h + 2, 54 + dataSize);
    PutLE32(h + 10, 54); // where the rows start
    PutLE32(h + 14, 40); // the info header's size
    PutLE32(h + 18, static_cast<uint32_t>(width));
    PutLE32(h + 22, static_cast<uint32_t>(height));
    PutLE16(h + 26, 1); // planes
    PutLE16(h + 28, 24);
    PutLE32(h + 34, dataSize);
    PutLE32(h + 38, 2835); // 72 dpi
    PutLE32(h + 42, 2835);
    // Rows bottom-up, each pixel blue, green, red.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = h + 54 + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            uint8_t* px = row + 3 * static_cast<size_t>(x);
            px[0] = static_cast<uint8_t>(c >> 16);
            px[1] = static_cast<uint8_t>(c >> 8);
            px[2] = static_cast<uint8_t>(c);
        }
    }
    return v;
}

} // namespace

// Negative sides become 0, which leaves an empty buffer. The old pixels are dropped, not copied:
// all start as 0.
void THtTestHost::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    buf_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    ++generation_; // the pixels are new
}

// Equal specs share one id, which is the font's index in fonts_; fonts are not removed, so an id
// stays good for the host's life.
int THtTestHost::Font(const THtFontSpec& spec) {
    // A page of ever new faces makes fonts by the thousand: found by key.
    double size = spec.Size == 0 ? 0.0 : spec.Size; // -0 is 0
    std::string key = spec.Face;
    // The size goes in as its exact bits, because std::to_string of a double keeps six decimals
    // and would merge sizes that differ by less.
    key += '|' + std::to_string(spec.SizePx) + '|' + std::to_string(std::bit_cast<uint64_t>(size));
    key += std::string(spec.Bold ? "b" : "") + (spec.Italic ? "i" : "") +
           (spec.Underline ? "u" : "") + (spec.StrikeOut ? "s" : "");
    // The id is taken from fonts_.size() before the push, so it is the new entry's index; a known
    // key leaves the map as it was and yields its old id.
    auto [it, added] = fontIds_.emplace(std::move(key), static_cast<int>(fonts_.size()));
    if (added) fonts_.push_back(spec);
    return it->second;
}

// The descent is what the rounded-down ascent leaves, so the two add up to SizePx: 16 gives 12 and
// 4, 13 gives 10 and 3. An unknown id, negative ones included, throws from at().
THtFontMetrics THtTestHost::Metrics(int font) {
    const THtFontSpec& f = fonts_.at(static_cast<size_t>(font));
    int asc = f.SizePx * 4 / 5;
    return {asc, f.SizePx - asc};
}

// Counts bytes, not characters, so a two-byte UTF-8 character is two advances wide. At 13px an
// advance is 6, or 7 in bold, and "abc" in bold takes 21; the floor of 1 keeps tiny sizes from
// having no width.
int THtTestHost::TextWidth(int font, std::string_view text) {
    const THtFontSpec& f = fonts_.at(static_cast<size_t>(font));
    int adv = std::max(1, f.SizePx / 2) + (f.Bold ? 1 : 0);
    return adv * static_cast<int>(text.size());
}

// Outside the buffer it returns a value with the top byte set, which no 0x00BBGGRR colour has, so
// a check can tell it from a black pixel.
uint32_t THtTestHost::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    return buf_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Right and Bottom are exclusive. The rectangle is cut to the buffer, then to the clip if one is
// set.
void THtTestHost::FillRect(const THtRect& r, THtColor colour) {
    int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
    int rr = std::min(r.Right, width_), b = std::min(r.Bottom, height_);
    if (clipped_) {
        l = std::max(l, clip_.Left), t = std::max(t, clip_.Top);
        rr = std::min(rr, clip_.Right), b = std::min(b, clip_.Bottom);
    }
    // With nothing left between top and bottom the loop does not run; std::max(l, rr) does the
    // same for the sides, as std::fill needs an end not before its start.
    for (int y = t; y < b; ++y)
        std::fill(buf_.begin() + static_cast<ptrdiff_t>(y) * width_ + l,
                  buf_.begin() + static_cast<ptrdiff_t>(y) * width_ + std::max(l, rr), colour);
}

// The call is recorded whole before drawing, so Texts also holds text that falls outside the
// buffer or the clip.
void THtTestHost::DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) {
    Texts.push_back({font, x, baselineY, std::string(text), colour});
    THtFontMetrics m = Metrics(font);
    // All bytes have the same advance, so one measurement places each block. At 16px, not bold,
    // byte 2 of text at x = 10 covers 26 up to, not including, 33.
    int adv = TextWidth(font, "a");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\xA0') continue;
        int gx = x + static_cast<int>(i) * adv;
        FillRect({gx, baselineY - m.Ascent, gx + std::max(1, adv - 1), baselineY}, colour);
    }
}

void THtTestHost::DrawPicture(int picture, const THtRect& r) {
    DrawPictureClipped(picture, r, r);
}

// r sets the scale and clip only limits which pixels are written, so a clipped part looks just as
// it would in the whole picture. An id out of range or an empty r draws nothing; the latter also
// keeps the divisions below from dividing by zero.
void THtTestHost::DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) {
    if (picture < 0 || static_cast<size_t>(picture) >= pictures_.size() || r.Empty()) return;
    const Pic& p = pictures_[static_cast<size_t>(picture)];
    int top = std::max({r.Top, clip.Top, 0}), bottom = std::min({r.Bottom, clip.Bottom, height_});
    int left = std::max({r.Left, clip.Left, 0}), right = std::min({r.Right, clip.Right, width_});
    if (clipped_) {
        top = std::max(top, clip_.Top), bottom = std::min(bottom, clip_.Bottom);
        left = std::max(left, clip_.Left), right = std::min(right, clip_.Right);
    }
    for (int y = top; y < bottom; ++y) {
        // Nearest pixel, rounded down: 2 source rows over a height of 4 give 0, 0, 1, 1. The
        // offset stays below r.Height(), so sy stays below p.H; long long keeps the product from
        // overflowing.
        int sy = static_cast<int>(static_cast<long long>(y - r.Top) * p.H / r.Height());
        for (int x = left; x < right; ++x) {
            int sx = static_cast<int>(static_cast<long long>(x - r.Left) * p.W / r.Width());
            buf_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
                p.Pixels[static_cast<size_t>(sy) * static_cast<size_t>(p.W) +
                         static_cast<size_t>(sx)];
        }
    }
}

// The size is recorded before any check, so refused data counts too. Returns the picture's index
// in pictures_, or -1 with width and height left untouched.
int THtTestHost::DecodePicture(const uint8_t* d, size_t size, int& width, int& height) {
    Decoded.push_back(size);
    // Uncompressed 24- and 32-bit BMP files only.
    if (size < 54 || d[0] != 'B' || d[1] != 'M') return -1;
    uint32_t offset = GetLE32(d + 10);
    uint32_t header = GetLE32(d + 14);
    if (header < 40) return -1;
    int32_t w = GetLEInt32(d + 18);
    int32_t h = GetLEInt32(d + 22);
    uint16_t bpp = GetLE16(d + 28);
    uint32_t compression = GetLE32(d + 30);
    if ((bpp != 24 && bpp != 32) || (compression != 0 && compression != 3)) return -1;
    bool topDown = h < 0;
    // Must come before the negation, as INT32_MIN has no positive counterpart in an int32_t.
    if (h == INT32_MIN) return -1;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || w > htMaxPictureSide || h > htMaxPictureSide ||
        static_cast<int64_t>(w) * h > htMaxPicturePixels)
        return -1;
    size_t stride = (static_cast<size_t>(w) * (bpp / 8) + 3) & ~size_t(3);
    // The first test keeps size - offset from wrapping, and dividing avoids a product that could
    // overflow. Each row must be there with its padding: a 1 x 1 24-bit picture at offset 54 needs
    // 58 bytes.
    if (offset > size || (size - offset) / stride < static_cast<size_t>(h)) return -1;
    Pic p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
    for (int y = 0; y < h; ++y) {
        // A positive height means the file's first row is the bottom one; Pixels is top-down
        // either way.
        const uint8_t* row = d + offset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = row + static_cast<size_t>(x) * (bpp / 8);
            // File bytes are blue, green, red; colours here are 0x00BBGGRR.
            p.Pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                px[2] | (px[1] << 8) | (static_cast<uint32_t>(px[0]) << 16);
        }
    }
    width = w;
    height = h;
    pictures_.push_back(std::move(p));
    return static_cast<int>(pictures_.size() - 1);
}

bool THtTestHost::SaveBmp(const std::string& path) const {
    std::vector<uint8_t> v =
        EncodeBmp(width_, height_, [this](int x, int y) { return Pixel(x, y); });
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(v.data(), 1, v.size(), f) == v.size();
    // fclose comes first in the test so that the file is closed even after a short write; its own
    // result counts because buffered bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}

// A side of 0 or less gives just the 54 header bytes, which DecodePicture refuses.
std::vector<uint8_t> MakeTestBmp(int width, int height, THtColor colour) {
    return EncodeBmp(width, height, [colour](int, int) { return colour; });
}

void THtTestHost::DrawEllipse(const THtRect& r, THtColor colour, bool filled) {
    Ellipses.push_back({r, colour, filled});
    // The qualified call runs the base class's drawing; a plain one would call this override again
    // without end.
    THtHost::DrawEllipse(r, colour, filled);
}
