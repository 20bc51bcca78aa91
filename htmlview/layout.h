// Layout: turns a styled document into a display list for a given width.
//
// Block flow with collapsing vertical margins, inline boxes broken into
// lines at spaces (widths measured through the host), pictures aligned
// left or right floating with text flowing round them, and automatic table
// layout from the cells' narrowest and widest content. Layout never fails:
// widths that do not fit overflow to the right, as in a browser.
#pragma once

#include <functional>
#include <string>

#include "htmlview/display.h"
#include "htmlview/dom.h"
#include "htmlview/host.h"
#include "htmlview/style.h"

struct THtPictureInfo {
    int Id = -1; // host picture id; -1 when missing (or pictures are off)
    int Width = 0, Height = 0;
};
// Returns the picture for a src (called once per img, in document order).
using THtPictureFn = std::function<THtPictureInfo(const std::string& src)>;

// Lays doc out for a page of the given width (pixels). spare: storage for
// the items, emptied (a list's storage kept from an earlier layout).
THtDisplayList LayoutDocument(const THtDocument& doc, const THtStyledDocument& styles,
                              THtHost& host, const THtPictureFn& pictures, int width,
                              std::vector<THtItem> spare = {});

// Host font for a computed style.
THtFontSpec FontSpecOf(const THtStyle& s);
