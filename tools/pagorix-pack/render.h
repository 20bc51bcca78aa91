// render: a page or spread of a finished book composed natively by the
// reader's own code (its loader, book, painter and pixel views) as the
// reader window composes it: paper, frame and spine, the page (and its
// facing page), page numbers; no hidden control lit.
//
// Text in the reader's system fonts is drawn through a FreeType device at
// the pixel sizes GDI uses (faces metric-compatible with the system's);
// pages set in glyph mode hold no such text except the contents' page
// numbers, so their glyphs are drawn exactly as the reader draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pagorix-pack/pictures.h"

class TFontLibrary;

struct TRenderedPage {
    TPicture Picture;
    int32_t Shown = 0; // the page shown first (the spread's left page)
    int32_t Pages = 0; // pages in the book
};

// Book is a book resource. Page is a page index (a spread shows the pair
// it belongs to). Throws ETypesetError for a book that does not load and
// a page outside it.
TRenderedPage RenderPage(const std::vector<uint8_t>& Book, int32_t Page, TFontLibrary& Fonts);
