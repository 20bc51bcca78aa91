// TXif: the view class of every picture and off-screen image. Adds single
// cells, outlines, mirroring and the reading of a book picture from its
// stored form (a bzip2 stream of the cell memory, bottom row first).
//
// reader/pixels is the reader's lowest folder: it uses only base/ (the
// streams pictures are read through) and bzip2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "reader/pixels/Views.h"

class TFile;

// Raised when a stored picture cannot be read: a truncated entry, a size
// beyond the limit, or pixel data that is not a valid bzip2 stream. The
// message says what is wrong; the loader adds where.
class EImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Largest picture a book may carry, in cells (4096 x 4096, 64 MiB of
// cells): far beyond any page, small enough to allocate.
constexpr uint64_t MaxImageCells = uint64_t(1) << 24;
// Longest side a picture may have, even with no cells (0 x 100000 is as
// broken as 100000 x 100000).
constexpr uint32_t MaxImageSide = 1u << 16;
// Most bytes a picture stream may decompress to before it is rejected.
constexpr uint64_t MaxImageStreamBytes = uint64_t(256) << 20;

class TXif : public tview {
  public:
    TXif(uint32_t Width, uint32_t Height, bool UseDib = false) : tview(Width, Height, UseDib) {}

    // One cell through the cursor; X, Y inside the view. CellAt of a cell
    // outside returns 0 and SetCell outside does nothing.
    TCell CellAt(int32_t X, int32_t Y);
    void SetCell(int32_t X, int32_t Y, TCell Value);
    // A one-cell outline: columns X1 and X2 of rows Y1..Y2, then rows Y1 and
    // Y2 of columns X1..X2. Cells outside the view are left out.
    void FrameRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCell Value);
    // Left-right mirror of every row.
    void MirrorRows();

    // Reads compressed size N, width and height (int32 each), allocates the
    // cells (a DIB view only if this view already has a DC), reads N bytes
    // and decodes them with DecodeCells. Throws EBookError (from the
    // stream's record reader) when the fields themselves are cut short, and
    // EImageError for a negative N or one beyond the data, a side above
    // MaxImageSide, a size above MaxImageCells or bad pixel data; the view
    // then has no cells.
    void LoadFromStream(TFile& Stream);
    // Decompresses Data (one complete bzip2 stream) into the cells from the
    // start of the cell memory. Bytes beyond Width x Height x 4 are dropped;
    // cells the stream does not reach become 0. Throws EImageError when the
    // data is not a valid bzip2 stream, ends before its end marker, or
    // decompresses to more than MaxImageStreamBytes.
    void DecodeCells(const uint8_t* Data, size_t Size);
    void DecodeCells(const std::vector<uint8_t>& Data) { DecodeCells(Data.data(), Data.size()); }
};
