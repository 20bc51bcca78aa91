// Smooth scaling (see scale.h): one pass across, one down, each with the
// weights of one axis.
#include "htmlview/scale.h"

#include <algorithm>
#include <cmath>

namespace {

struct TTap {
    int Index;
    float Weight;
};

// For each of dn target positions, the source positions of n it draws on
// and their weights (summing to 1); first[d] is where position d's start.
void Weights(int n, int dn, std::vector<TTap>& taps, std::vector<int>& first) {
    taps.clear();
    first.assign(static_cast<size_t>(dn) + 1, 0);
    double scale = static_cast<double>(n) / dn;
    for (int d = 0; d < dn; ++d) {
        first[static_cast<size_t>(d)] = static_cast<int>(taps.size());
        if (dn < n) {
            // Shrinking: the share of each source pixel the target one covers.
            double from = d * scale, to = (d + 1) * scale;
            for (int i = static_cast<int>(from); i < n && i < to; ++i) {
                double w = std::min<double>(i + 1, to) - std::max<double>(i, from);
                if (w > 0) taps.push_back({i, static_cast<float>(w / scale)});
            }
        } else {
            // Enlarging (or the same size): between the two nearest centres.
            double c = (d + 0.5) * scale - 0.5;
            int i = static_cast<int>(std::floor(c));
            float f = static_cast<float>(c - i);
            int a = std::clamp(i, 0, n - 1), b = std::clamp(i + 1, 0, n - 1);
            if (f <= 0 || a == b) {
                taps.push_back({a, 1.0f});
            } else {
                taps.push_back({a, 1 - f});
                taps.push_back({b, f});
            }
        }
    }
    first[static_cast<size_t>(dn)] = static_cast<int>(taps.size());
}

} // namespace

void ScalePixels(const uint32_t* src, int sw, int sh, int dw, int dh, std::vector<uint32_t>& out) {
    out.clear();
    if (!src || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    std::vector<TTap> xt, yt;
    std::vector<int> xf, yf;
    Weights(sw, dw, xt, xf);
    Weights(sh, dh, yt, yf);
    // Across: sh rows of dw pixels, four channels each.
    std::vector<float> rows(static_cast<size_t>(sh) * static_cast<size_t>(dw) * 4);
    for (int y = 0; y < sh; ++y) {
        const uint32_t* line = src + static_cast<size_t>(y) * static_cast<size_t>(sw);
        float* to = &rows[static_cast<size_t>(y) * static_cast<size_t>(dw) * 4];
        for (int x = 0; x < dw; ++x) {
            float c[4] = {0, 0, 0, 0};
            for (int k = xf[static_cast<size_t>(x)]; k < xf[static_cast<size_t>(x) + 1]; ++k) {
                uint32_t px = line[xt[static_cast<size_t>(k)].Index];
                float w = xt[static_cast<size_t>(k)].Weight;
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] += w * static_cast<float>((px >> (8 * ch)) & 0xFF);
            }
            std::copy(c, c + 4, to + static_cast<size_t>(x) * 4);
        }
    }
    // Down.
    out.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            float c[4] = {0, 0, 0, 0};
            for (int k = yf[static_cast<size_t>(y)]; k < yf[static_cast<size_t>(y) + 1]; ++k) {
                const float* from =
                    &rows[(static_cast<size_t>(yt[static_cast<size_t>(k)].Index) * dw + x) * 4];
                float w = yt[static_cast<size_t>(k)].Weight;
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] += w * from[ch];
            }
            uint32_t px = 0;
            for (int ch = 0; ch < 4; ++ch)
                px |= static_cast<uint32_t>(std::clamp(std::lround(c[ch]), 0L, 255L)) << (8 * ch);
            out[static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)] = px;
        }
}
