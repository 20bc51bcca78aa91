// Memory views and the rectangle operations. Every rectangle is first cut
// to the part that lies inside both views; the rows are then walked with
// the cursor and one stride step per row.
#include "reader/pixels/Views.h"

#include <algorithm>
#include <cstdlib>
#include <new>

tview::tview(uint32_t Width, uint32_t Height, bool UseDib) {
    Allocate(Width, Height, UseDib);
}

tview::~tview() {
    ReleaseCells();
}

void tview::Allocate(uint32_t NewWidth, uint32_t NewHeight, bool UseDib) {
    if (Bits) ReleaseCells();
    Width = 0;
    Height = 0;
    Stride = 0;
    const uint64_t cells = uint64_t(NewWidth) * NewHeight;
    // Stride is a signed 32-bit byte count; a row must fit it.
    if (uint64_t(NewWidth) * 4 > INT32_MAX || cells > SIZE_MAX / 4) throw std::bad_alloc();
#ifdef _WIN32
    if (UseDib) {
        Width = NewWidth;
        Height = NewHeight;
        Stride = int32_t(4 * NewWidth);
        AllocateDib();
        return;
    }
#else
    (void)UseDib;
#endif
    // From the C++ allocator, like every other object, so that one kind of
    // failure (std::bad_alloc) covers all memory.
    if (cells) Bits = static_cast<TCell*>(::operator new(size_t(cells) * 4));
    Width = NewWidth;
    Height = NewHeight;
    Stride = int32_t(4 * NewWidth);
}

void tview::ReleaseCells() {
#ifdef _WIN32
    if (DC) {
        ReleaseDib();
        Bits = nullptr;
        Cursor = nullptr;
        return;
    }
#endif
    ::operator delete(Bits);
    Bits = nullptr;
    Cursor = nullptr;
}

void tview::MoveTo(int32_t X, int32_t Y) {
    Cursor = CellPtr(X, Y);
}

void tview::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCell Value) {
    int64_t x1 = std::max<int64_t>(X1, 0), y1 = std::max<int64_t>(Y1, 0);
    int64_t x2 = std::min<int64_t>(X2, int64_t(Width) - 1);
    int64_t y2 = std::min<int64_t>(Y2, int64_t(Height) - 1);
    if (x2 < x1 || y2 < y1) return;
    MoveTo(int32_t(x1), int32_t(y1));
    for (int64_t y = y1; y <= y2; ++y) {
        FillCells(Value, Cursor, int32_t(x2 - x1 + 1));
        NextRow();
    }
}

void tview::Clear(TCell Value) {
    if (!Bits) return;
    const uint64_t cells = uint64_t(Width) * Height;
    if (cells <= uint64_t(INT32_MAX)) {
        FillCells(Value, Bits, int32_t(cells));
        return;
    }
    for (uint32_t y = 0; y < Height; ++y)
        FillCells(Value, CellPtr(0, int32_t(y)), int32_t(Width));
}

void tview::RectOp(TRowOp Op, tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                   int32_t SY, TCell Key, uint8_t Level) {
    int64_t w = W, h = H, dx = DX, dy = DY, sx = SX, sy = SY;
    // Right and bottom of the destination.
    if (w > int64_t(Dest.Width) - dx) w = int64_t(Dest.Width) - dx;
    if (h > int64_t(Dest.Height) - dy) h = int64_t(Dest.Height) - dy;
    // Left and top of the destination, and the source on all sides: cut
    // rather than touch memory outside either view.
    auto cutFront = [&](int64_t& d, int64_t& s, int64_t& n) {
        int64_t skip = std::max<int64_t>({0, -d, -s});
        d += skip;
        s += skip;
        n -= skip;
    };
    cutFront(dx, sx, w);
    cutFront(dy, sy, h);
    w = std::min<int64_t>(w, int64_t(Width) - sx);
    h = std::min<int64_t>(h, int64_t(Height) - sy);
    if (w <= 0 || h <= 0) return;
    auto run = [&](const TCell* src, TCell* dst, int32_t n) {
        switch (Op) {
        case roCopy:
            CopyCells(src, dst, n);
            break;
        case roKeyed:
            KeyedCopyCells(src, dst, n, Key);
            break;
        case roBlend:
            BlendCells(src, dst, n, Level, Key);
            break;
        }
    };
    const int32_t n = int32_t(w);
    if (&Dest == this) {
        // Within one view, rows go top-down, as the cursor walk defines.
        MoveTo(int32_t(sx), int32_t(sy));
        Dest.MoveTo(int32_t(dx), int32_t(dy));
        for (int64_t row = 0; row < h; ++row) {
            run(Cursor, Dest.Cursor, n);
            NextRow();
            Dest.NextRow();
        }
        return;
    }
    // Between two views the row order cannot change the result, so the
    // rows are taken in memory order (bottom row first), which suits the
    // prefetcher; full-width blocks are contiguous in both views and go as
    // one run.
    MoveTo(int32_t(sx), int32_t(sy + h - 1));
    Dest.MoveTo(int32_t(dx), int32_t(dy + h - 1));
    if (sx == 0 && dx == 0 && w == int64_t(Width) && w == int64_t(Dest.Width) &&
        w * h <= INT32_MAX) {
        run(Cursor, Dest.Cursor, int32_t(w * h));
        return;
    }
    for (int64_t row = 0; row < h; ++row) {
        run(Cursor, Dest.Cursor, n);
        Cursor = reinterpret_cast<TCell*>(reinterpret_cast<uint8_t*>(Cursor) + Stride);
        Dest.Cursor =
            reinterpret_cast<TCell*>(reinterpret_cast<uint8_t*>(Dest.Cursor) + Dest.Stride);
    }
}

void tview::CopyRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                     int32_t SY) {
    RectOp(roCopy, Dest, DX, DY, W, H, SX, SY, 0, 0);
}

void tview::CopyTo(tview& Dest, int32_t X, int32_t Y) {
    CopyRect(Dest, X, Y, int32_t(std::min<uint32_t>(Width, INT32_MAX)),
             int32_t(std::min<uint32_t>(Height, INT32_MAX)), 0, 0);
}

void tview::KeyedCopyRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                          int32_t SY, TCell Key) {
    RectOp(roKeyed, Dest, DX, DY, W, H, SX, SY, Key, 0);
}

void tview::KeyedCopyTo(tview& Dest, int32_t X, int32_t Y, TCell Key) {
    KeyedCopyRect(Dest, X, Y, int32_t(std::min<uint32_t>(Width, INT32_MAX)),
                  int32_t(std::min<uint32_t>(Height, INT32_MAX)), 0, 0, Key);
}

void tview::BlendRect(tview& Dest, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
                      int32_t SY, TCell Key, uint8_t Level) {
    if (Level == 0) return;
    if (Level == 255) {
        KeyedCopyRect(Dest, DX, DY, W, H, SX, SY, Key);
        return;
    }
    RectOp(roBlend, Dest, DX, DY, W, H, SX, SY, Key, Level);
}

void tview::BlendTo(tview& Dest, int32_t X, int32_t Y, TCell Key, uint8_t Level) {
    BlendRect(Dest, X, Y, int32_t(std::min<uint32_t>(Width, INT32_MAX)),
              int32_t(std::min<uint32_t>(Height, INT32_MAX)), 0, 0, Key, Level);
}

void tview::GrabFrom(tview& Source, int32_t X, int32_t Y) {
    // The same walk as CopyRect with the roles turned: this view receives
    // the block of Source at (X, Y).
    Source.CopyRect(*this, 0, 0, int32_t(std::min<uint32_t>(Width, INT32_MAX)),
                    int32_t(std::min<uint32_t>(Height, INT32_MAX)), X, Y);
}
