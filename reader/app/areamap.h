// The area map of the reader's hidden controls: an image the size of the
// page whose every cell holds (button << 16) + area id of the control
// there, 0 for none, and beside it the overlay with the controls' pictures
// (cell 0 transparent) and the bounding box of each area, which is what the
// highlight blends. Finding the control under the mouse is one cell read,
// whatever the control's shape.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reader/pixels/xif3.h"

struct HotAreaRec {
    int32_t AreaId = 0;
    int32_t AreaLeft = 0, AreaTop = 0, AreaRight = 0, AreaBottom = 0;
};

extern std::unique_ptr<TXif> AreaMap;
extern std::unique_ptr<TXif> Overlay;
extern std::vector<HotAreaRec> HotAreas;

void ClearHotAreas();
// The first record of Id, or nullptr.
HotAreaRec* FindHotArea(int32_t Id);
// Widens Id's box (appending it, set to the given box, when new) so that it
// covers (X1, Y1) to (X2, Y2).
void RegisterHotArea(int32_t Id, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// New AreaMap and Overlay of W x H (contents undefined).
void ResetAreaMap(int32_t W, int32_t H);
// Cells X1..X2-1, Y1..Y2-1 of AreaMap become (Button << 16) + Id; the box
// X1, Y1, X2, Y2 is registered for Id.
void AddHotRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Id, int32_t Button);
// A triangle with its apex at (ApexX, ApexY) widening row by row to the
// span BaseLeft..BaseRight-1 at BaseY (FillTrapezoid); BaseY > ApexY.
void AddHotTriangle(int32_t ApexX, int32_t ApexY, int32_t BaseLeft, int32_t BaseRight,
                    int32_t BaseY, int32_t Id, int32_t Button);
// Area id and button at (X, Y); 0 outside the map (or without one).
int32_t HotAreaAt(int32_t X, int32_t Y);
int32_t HotButtonAt(int32_t X, int32_t Y);
