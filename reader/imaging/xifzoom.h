// ScaledCopy: a nearest-cell enlargement (or reduction) of a view, used to
// bring the page surface up to printer resolution.
#pragma once

#include <cstdint>
#include <memory>

#include "reader/imaging/xif3.h"

// A new memory view of Width x Height whose cell (e, d) is the source cell
// (e * Source.Width / Width, d * Source.Height / Height), rounded down, so
// an enlargement by a whole factor k turns every source cell into a k x k
// block. A zero target size, or an empty source, gives an empty view.
std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height);
