// Nearest-cell scaling, no filtering. The source coordinate of destination
// column e is e * Source.Width / Width in exact integer arithmetic: a 16.16
// step rounded down first (2 * 65536 / 6 = 21845) would give column 3 of a
// threefold enlargement the source column 0, so whole-multiple enlargements
// would not come out as even blocks.
#include "reader/imaging/xifzoom.h"

#include <vector>

std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height) {
    if (Source.Width == 0 || Source.Height == 0) Width = Height = 0;
    auto result = std::make_unique<TXif>(Width, Height, false);
    if (Width == 0 || Height == 0) return result;
    std::vector<uint32_t> column(Width);
    for (uint32_t e = 0; e < Width; ++e) column[e] = uint32_t(uint64_t(e) * Source.Width / Width);
    for (uint32_t d = 0; d < Height; ++d) {
        Source.MoveTo(0, int32_t(uint64_t(d) * Source.Height / Height));
        const TCell* row = Source.Cursor;
        result->MoveTo(0, int32_t(d));
        TCell* out = result->Cursor;
        for (uint32_t e = 0; e < Width; ++e) out[e] = row[column[e]];
    }
    return result;
}
