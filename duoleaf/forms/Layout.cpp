// Alignment of child controls (see Layout.h).
#include "duoleaf/forms/Layout.h"

#include <algorithm>

// Places slots by shrinking one free rectangle, held as four edges, in five passes over the list.
// Each strip is cut to the space still free and then moves one edge inward, so the pass order
// decides who gets the corners: top and bottom strips span the full width, left and right ones
// only the height between them.
void ArrangeAligned(int clientWidth, int clientHeight, std::vector<TAlignSlot*>& slots) {
    int left = 0, top = 0, right = std::max(clientWidth, 0), bottom = std::max(clientHeight, 0);
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TAlignSlot* s : slots) {
            if (s->Align != pass || !s->Visible) continue;
            TBounds& b = s->Bounds;
            switch (pass) {
            case alTop:
                b = {left, top, right - left, std::min(b.Height, bottom - top)};
                top += b.Height;
                break;
            case alBottom:
                // The height is cut first because the new top edge is computed from it: with
                // bottom 50, top 40 and height 20, the strip becomes 10 high at 40.
                b.Height = std::min(b.Height, bottom - top);
                b = {left, bottom - b.Height, right - left, b.Height};
                bottom -= b.Height;
                break;
            case alLeft:
                b = {left, top, std::min(b.Width, right - left), bottom - top};
                left += b.Width;
                break;
            case alRight:
                b.Width = std::min(b.Width, right - left);
                b = {right - b.Width, top, b.Width, bottom - top};
                right -= b.Width;
                break;
            default:
                // No edge moves here, so several client slots get the same bounds.
                b = {left, top, right - left, bottom - top};
                break;
            }
        }
    }
}
