// Nearest-cell scaling in 16.16 fixed point: one step per destination
// column and row, no filtering, so a whole-multiple enlargement turns each
// source cell into an exact block.
#include "reader/imaging/xifzoom.h"

std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height) {
    if (Source.Width == 0 || Source.Height == 0) Width = Height = 0;
    auto result = std::make_unique<TXif>(Width, Height, false);
    if (Width == 0 || Height == 0) return result;
    const uint64_t stepX = (uint64_t(Source.Width) << 16) / Width;
    const uint64_t stepY = (uint64_t(Source.Height) << 16) / Height;
    for (uint32_t d = 0; d < Height; ++d) {
        Source.MoveTo(0, int32_t((d * stepY) >> 16));
        const TCell* row = Source.Cursor;
        result->MoveTo(0, int32_t(d));
        TCell* out = result->Cursor;
        for (uint32_t e = 0; e < Width; ++e) out[e] = row[(e * stepX) >> 16];
    }
    return result;
}
