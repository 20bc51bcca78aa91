// Row routines: the inner loops under every view operation. Each works on
// Count consecutive 32-bit cells of one row; rows are walked by the
// callers. They are exact (no rounding shortcuts) and use vector
// instructions where the target has them.
#pragma once

#include <cstdint>

using TCell = uint32_t;

// The Count cells from P become Value.
void FillCells(TCell Value, TCell* P, int32_t Count);

// Count cells copied forwards from Src to Dst; the ranges do not overlap.
void CopyCells(const TCell* Src, TCell* Dst, int32_t Count);

// Each source cell that differs from Key (all 32 bits) is copied to its
// place in Dst; cells equal to Key leave Dst unchanged.
void KeyedCopyCells(const TCell* Src, TCell* Dst, int32_t Count, TCell Key);

// Each source cell that differs from Key is blended into Dst: for bytes 0..2
// d := (d * Level >> 8) + (s * (256 - Level) >> 8); byte 3 of Dst is kept.
// Level is the weight kept of the destination (meaningful for 1..254).
void BlendCells(const TCell* Src, TCell* Dst, int32_t Count, uint8_t Level, TCell Key);

// Puts the Count cells from P in reverse order.
void ReverseCells(TCell* P, int32_t Count);
