// ScaledCopy: a nearest-cell enlargement (or reduction) of a view, used to
// bring the page surface up to printer resolution.
#pragma once

#include <cstdint>
#include <memory>

#include "reader/imaging/xif3.h"

// A new memory view of Width x Height whose cell (e, d) is the source cell
// (e * StepX >> 16, d * StepY >> 16), StepX = (Source.Width << 16) / Width
// (likewise y), in 16.16 fixed point. A zero target size gives an empty
// view; the fixed-point product is formed in 64 bits so large sizes do not
// wrap.
std::unique_ptr<TXif> ScaledCopy(tview& Source, uint32_t Width, uint32_t Height);
