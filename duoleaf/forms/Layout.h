// Alignment of child controls inside a parent's client area.
//
// Controls aligned to the top are placed first, then those aligned to the
// bottom, left and right, each group in the order the controls were made;
// each takes its strip off the remaining area, and controls aligned to the
// client fill what is left. Hidden controls take no space. Portable, so the
// window arrangements of the programs can be checked without windows.
#pragma once

#include <vector>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TBounds&) const = default;
};

struct TAlignSlot {
    TAlign Align = alNone;
    bool Visible = true;
    TBounds Bounds; // in: the size the control was given (Width of left/right, Height of top/bottom
                    // strips); out: placed
};

// Places every visible aligned slot inside a client area of the given size;
// slots aligned alNone keep their bounds. Strips never get a negative size.
void ArrangeAligned(int clientWidth, int clientHeight, std::vector<TAlignSlot*>& slots);
