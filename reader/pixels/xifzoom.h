// ScaledCopy: a nearest-cell enlargement (or reduction) of a view, used to
// bring the page surface up to printer resolution.
#pragma once

#include <cstdint>
#include <memory>

#include "reader/pixels/xif3.h"

// A new memory view of Width x Height (the caller owns it). The steps are
// 16.16 fixed point, rounded down: StepX = Source.Width * 65536 div Width,
// StepY likewise, and the cell (e, d) is the source cell
// ((e * StepX) >> 16, (d * StepY) >> 16). Because the step is rounded
// down, an enlargement by a factor that does not divide 65536 gives blocks
// of uneven size (threefold: columns 0 0 0 0 1 1 for a source two wide).
// A zero target size, or an empty source, gives an empty view.
std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height);
