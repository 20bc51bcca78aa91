// T2D, the link map: one item reference per cell of the page surface,
// row-major with the top row first, so the window finds the link under the
// mouse with one lookup. It refers to page items and owns none of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TViewItem;

class T2D {
  public:
    // A Width x Height map, every entry empty (nullptr). Negative sizes
    // count as 0.
    T2D(int32_t Width, int32_t Height);

    // Cursor := the entry (X, Y); X, Y inside the map.
    void MoveTo(int32_t X, int32_t Y) { Cursor = Cells.data() + (int64_t(Y) * Width + X); }
    // The entry at (X, Y); the caller checks 0 <= X < Width, 0 <= Y < Height.
    TViewItem* ItemAt(int32_t X, int32_t Y) const { return Cells[size_t(int64_t(Y) * Width + X)]; }
    // Clamps each coordinate into the map, then sets every entry with
    // X1 <= x <= X2, Y1 <= y <= Y2 to Item. An empty map is left alone.
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TViewItem* Item);
    void Clear(TViewItem* Item = nullptr) { FillRect(0, 0, Width - 1, Height - 1, Item); }

    TViewItem** Cursor = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TViewItem*> Cells;
};
