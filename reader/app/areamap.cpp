// The area map module. Reads outside the map answer 0 ("no control"): in
// turned orientations the mouse can map to points beyond the page.
#include "reader/app/areamap.h"

#include <algorithm>

#include "reader/imaging/surfaces.h"

// Keeps an image of packed cells and a list of bounding boxes in step, so a point can be turned
// into an area id and a button. Adding a shape paints its cells and widens the box of the same id;
// the lookups unpack one cell. ResetAreaMap must come before shapes are added, since it creates
// the map they are painted into, and it leaves HotAreas as it is.
std::unique_ptr<TXif> AreaMap;
std::unique_ptr<TXif> Overlay;
std::vector<HotAreaRec> HotAreas;

void ClearHotAreas() {
    HotAreas.clear();
}

// The pointer goes into HotAreas, so it holds until a record is added or the list is cleared.
HotAreaRec* FindHotArea(int32_t Id) {
    for (HotAreaRec& A : HotAreas)
        if (A.AreaId == Id) return &A;
    return nullptr;
}

void RegisterHotArea(int32_t Id, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    HotAreaRec* A = FindHotArea(Id);
    if (A == nullptr) {
        HotAreas.push_back(HotAreaRec{Id, X1, Y1, X2, Y2});
        A = &HotAreas.back();
    }
    A->AreaLeft = std::min(A->AreaLeft, X1);
    A->AreaTop = std::min(A->AreaTop, Y1);
    A->AreaRight = std::max(A->AreaRight, X2);
    A->AreaBottom = std::max(A->AreaBottom, Y2);
}

void ResetAreaMap(int32_t W, int32_t H) {
    AreaMap.reset();
    Overlay.reset();
    AreaMap = std::make_unique<TXif>(uint32_t(std::max(W, 0)), uint32_t(std::max(H, 0)), false);
    Overlay = std::make_unique<TXif>(uint32_t(std::max(W, 0)), uint32_t(std::max(H, 0)), false);
}

void AddHotRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Id, int32_t Button) {
    // FillRect includes its far corner, hence the - 1, while the box keeps the exclusive edge.
    // Button 2 with id 5 gives 0x20005; an id above 0xFFFF would spill into the button bits.
    AreaMap->FillRect(X1, Y1, X2 - 1, Y2 - 1, TCell((uint32_t(Button) << 16) + uint32_t(Id)));
    RegisterHotArea(Id, X1, Y1, X2, Y2);
}

void AddHotTriangle(int32_t ApexX, int32_t ApexY, int32_t BaseLeft, int32_t BaseRight,
                    int32_t BaseY, int32_t Id, int32_t Button) {
    FillTrapezoid(*AreaMap, ApexX, ApexY, BaseLeft, BaseRight, BaseY,
                  TCell((uint32_t(Button) << 16) + uint32_t(Id)));
    RegisterHotArea(Id, BaseLeft, ApexY, BaseRight, BaseY);
}

static TCell CellOrZero(int32_t X, int32_t Y) {
    if (!AreaMap || X < 0 || Y < 0 || uint32_t(X) >= AreaMap->Width ||
        uint32_t(Y) >= AreaMap->Height)
        return 0;
    return AreaMap->CellAt(X, Y);
}

int32_t HotAreaAt(int32_t X, int32_t Y) {
    return int32_t(CellOrZero(X, Y) & 0xFFFF);
}
int32_t HotButtonAt(int32_t X, int32_t Y) {
    return int32_t((CellOrZero(X, Y) >> 16) & 0xFF);
}
