// The page painter: lays a page's stored lines into PageSurface — each line
// placed by its alignment in a column, justified where asked — draws every
// item (characters, pictures, blended glyph pictures, anchor page numbers)
// and records link items in the surface's link map. It keeps no state; its
// only lasting effects are pixels, link-map entries and the widened widths
// of justified spaces.
//
// Items naming a style, picture or anchor the book does not have draw and
// mark nothing. Positions are computed in 64 bits and saturated to int32,
// so a damaged book cannot overflow them; the views clip what falls off
// the surface.
//
// reader/imaging draws reader/book's pages into reader/pixels' views; it
// uses those folders and base/, and the window layers build on it.
#pragma once

#include <cstdint>
#include <vector>

class TPage;
class TLine;
class TViewItem;

// Where an item is drawn.
struct TItemPlace {
    int32_t X = 0;
    int32_t Top = 0;
};

// Draws Page's lines from FirstLine on into the column of Width pixels at
// X, the first line's top at Y; stops at the first line whose Height would
// reach below the surface. Nothing without PageSurface.
void DrawPage(int32_t X, int32_t Y, TPage& Page, int32_t Width, int32_t FirstLine);
// Draws one line with its top at Y; Y comes back as the next line's top.
void DrawLine(int32_t X, TLine& Line, int32_t& Y, int32_t Width);
// Draws one item with its left edge at X on the baseline BaseY, then marks
// it in the link map.
void DrawItem(TViewItem& Item, int32_t X, int32_t BaseY);
// Spreads Extra pixels one at a time over the spaces among a line's
// Items (the last item never takes part), earlier spaces first, pass after
// pass, by adding to their cached widths. Nothing when Extra <= 0 or there
// is no space.
void Justify(std::vector<TViewItem>& Items, int32_t Extra);
// The same over Line's items.
void Justify(TLine& Line, int32_t Extra);
// The drawing position of an item: (X, BaseY - ascent); an item with Code 0
// goes to the corner (0, 0) unless it is an anchor page number (style 4).
TItemPlace PlaceItem(TViewItem& Item, int32_t X, int32_t BaseY);
// Records a link item (non-empty link text, or style 4) over the cells
// from Place to Place + (width, height), both corners included, in the
// surface's link map, if it has one.
void MarkItem(TViewItem& Item, TItemPlace Place);
