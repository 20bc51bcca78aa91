// The link map. FillRect clamps its corners into the map, so a rectangle
// reaching past an edge (items are marked one cell beyond their right and
// bottom edges) or lying wholly outside collapses onto the edge.
#include "reader/imaging/class2d.h"

#include <algorithm>

T2D::T2D(int32_t W, int32_t H) : Width(std::max(W, 0)), Height(std::max(H, 0)) {
    Cells.assign(size_t(Width) * size_t(Height), nullptr);
    Cursor = Cells.data();
}

void T2D::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TViewItem* Item) {
    if (Width <= 0 || Height <= 0) return;
    X1 = std::clamp(X1, 0, Width - 1);
    X2 = std::clamp(X2, 0, Width - 1);
    Y1 = std::clamp(Y1, 0, Height - 1);
    Y2 = std::clamp(Y2, 0, Height - 1);
    for (int32_t y = Y1; y <= Y2; ++y) {
        MoveTo(X1, y);
        for (int32_t x = X1; x <= X2; ++x)
            *Cursor++ = Item;
    }
}
