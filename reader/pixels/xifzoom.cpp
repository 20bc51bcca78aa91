// Nearest-cell scaling, no filtering, in 16.16 fixed point. Products are
// formed in 64 bits: for views below 65536 cells a side this is exactly
// the 32-bit arithmetic, and for larger ones it cannot wrap round to a
// wrong column. The source coordinate never passes the source's last cell.
#include "reader/pixels/xifzoom.h"

#include <algorithm>
#include <vector>

namespace {

// Source coordinate of each of Count target positions over a source of
// Size cells.
std::vector<uint32_t> SourceIndex(uint32_t Size, uint32_t Count) {
    const uint64_t step = (uint64_t(Size) << 16) / Count;
    std::vector<uint32_t> index(Count);
    for (uint32_t i = 0; i < Count; ++i)
        index[i] = uint32_t(std::min<uint64_t>((uint64_t(i) * step) >> 16, Size - 1));
    return index;
}

} // namespace

std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height) {
    if (Source.Width == 0 || Source.Height == 0) Width = Height = 0;
    auto result = std::make_unique<TXif>(Width, Height, false);
    if (Width == 0 || Height == 0) return result;
    const std::vector<uint32_t> column = SourceIndex(Source.Width, Width);
    const std::vector<uint32_t> row = SourceIndex(Source.Height, Height);
    for (uint32_t d = 0; d < Height; ++d) {
        Source.MoveTo(0, int32_t(row[d]));
        const TCell* from = Source.Cursor;
        result->MoveTo(0, int32_t(d));
        TCell* out = result->Cursor;
        for (uint32_t e = 0; e < Width; ++e)
            out[e] = from[column[e]];
    }
    return result;
}
