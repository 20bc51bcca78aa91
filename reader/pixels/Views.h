// tview: a rectangle of 32-bit cells, either in plain memory or in a DIB
// section with its own memory DC. Rows are stored bottom-up, exactly like a
// 32-bit DIB with positive height, so both kinds share one layout and
// pictures move between them by plain copies.
//
// Coordinates are signed, (0, 0) is the top-left cell. The rectangle copies
// clip against the destination's right and bottom edges in signed 64-bit
// arithmetic; on top of that they drop any part that would fall left of or
// above the destination or outside the source, so no operation ever touches
// memory outside a view, whatever positions a damaged book asks for.
#pragma once

#include <cstdint>

#include "reader/pixels/ViewAsm.h"

// GDI handles of a DIB view. Under Windows they are the system's own
// handle types (declared here the way the system declares them, so that
// portable code needs no system header); elsewhere there is no GDI and
// they stay empty.
#ifdef _WIN32
struct HDC__;
struct HBITMAP__;
using TDcHandle = HDC__*;
using TBitmapHandle = HBITMAP__*;
#else
using TDcHandle = void*;
using TBitmapHandle = void*;
#endif

class tview {
  public:
    // Create: an empty view, then Allocate(Width, Height, UseDib).
    tview(uint32_t Width, uint32_t Height, bool UseDib);
    virtual ~tview();
    tview(const tview&) = delete;
    tview& operator=(const tview&) = delete;

    // Gives the view Width x Height new cells (contents undefined), dropping
    // any old ones. UseDib asks for a DIB section with a memory DC; in the
    // native build there is no GDI and the view is always a memory view.
    // Throws std::bad_alloc when the memory (or, for a DIB view of a
    // nonzero size, the DIB section) cannot be had; the view is then empty.
    void Allocate(uint32_t Width, uint32_t Height, bool UseDib);
    // Frees the cells (and the DC and bitmap of a DIB view).
    void ReleaseCells();
    bool IsDib() const { return DC != nullptr; }

    // Cursor := the cell (X, Y); NextRow: the same x one row lower.
    void MoveTo(int32_t X, int32_t Y);
    void NextRow() {
        Cursor = reinterpret_cast<TCell*>(reinterpret_cast<uint8_t*>(Cursor) - Stride);
    }

    // Cells with X1 <= x <= X2, Y1 <= y <= Y2 become Value; nothing when
    // X2 < X1 or Y2 < Y1. Cells outside the view are left out.
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCell Value);
    void Clear(TCell Value);

    // This view is the source. The W x H block at (SX, SY) goes to Dest at
    // (DX, DY), clipped as described above.
    void CopyRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                  int32_t SY);
    void CopyTo(tview& Dest, int32_t X, int32_t Y);
    // As CopyRect; source cells equal to Key (all 32 bits) are left out.
    void KeyedCopyRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                       int32_t SY, TCell Key);
    void KeyedCopyTo(tview& Dest, int32_t X, int32_t Y, TCell Key);
    // Level 0: nothing; 255: KeyedCopyRect; 1..254: BlendCells per row.
    void BlendRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                   int32_t SY, TCell Key, uint8_t Level);
    void BlendTo(tview& Dest, int32_t X, int32_t Y, TCell Key, uint8_t Level);
    // Fills all of this view with the Width x Height block of Source whose
    // top-left is (X, Y). Parts of the block outside Source are left as
    // they were.
    void GrabFrom(tview& Source, int32_t X, int32_t Y);

#ifdef _WIN32
    // One BitBlt of the whole view to Dc at (X, Y). A memory view goes
    // through a temporary DIB view of its own size.
    void BlitTo(void* Dc, int32_t X, int32_t Y);
#endif

    // Fields in their documented order.
    TBitmapHandle Bitmap = nullptr;
    TDcHandle DC = nullptr;
    TCell* Bits = nullptr;
    TCell* Cursor = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t Stride = 0;
    TBitmapHandle OldBitmap = nullptr;

  protected:
    // Address of the cell (X, Y); X, Y inside the view.
    TCell* CellPtr(int32_t X, int32_t Y) const {
        return reinterpret_cast<TCell*>(reinterpret_cast<uint8_t*>(Bits) + 4 * int64_t(X) +
                                        (int64_t(Height) - 1 - Y) * Stride);
    }

  private:
    enum TRowOp { roCopy, roKeyed, roBlend };
    void RectOp(TRowOp Op, tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                int32_t SY, TCell Key, uint8_t Level);
#ifdef _WIN32
    void AllocateDib();
    void ReleaseDib();
#endif
};
