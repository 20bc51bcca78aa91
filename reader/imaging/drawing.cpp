// The page painter. It walks lines top-down, places each by its alignment,
// and hands every item to DrawItem, which draws by the item's kind and
// marks link items in the link map. Text is batched while a line is drawn
// (the characters of a word go out in one GDI call, each at its own
// place) and flushed before pictures are laid over it and at the end of
// every line, so direct cell work that follows sees the text.
#include "reader/imaging/drawing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/surfaces.h"
#include "reader/pixels/imageclass.h"

namespace {

int32_t Sat(int64_t V) {
    return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// Link pictures narrower than this are drawn like glyphs.
constexpr int32_t GlyphLinkWidth = 20;

} // namespace

void DrawPage(int32_t X, int32_t Y, TPage& Page, int32_t Width, int32_t FirstLine) {
    if (!PageSurface || Page.Lines.empty()) return;
    TTextBatch batch(*PageSurface);
    int32_t curY = Y;
    for (size_t i = size_t(std::max(FirstLine, 0)); i < Page.Lines.size(); ++i) {
        TLine& line = *Page.Lines[i];
        // A line that would reach below the surface ends the page.
        if (int64_t(PageSurface->Height) - line.Height < curY) break;
        DrawLine(X, line, curY, Width);
    }
}

void DrawLine(int32_t X, TLine& Line, int32_t& Y, int32_t Width) {
    std::optional<TTextBatch> batch;
    if (PageSurface) batch.emplace(*PageSurface);
    int64_t pos = int64_t(X) + Line.LeftIndent;
    Line.MeasureLine();
    switch (Line.Align) {
    case laRight:
        pos = int64_t(X) + Width - Line.Width;
        break;
    case laCentre:
        pos = (int64_t(Width) - Line.FullWidth()) / 2 + X + Line.LeftIndent;
        break;
    case laJustify:
        Justify(Line.Items, Sat(int64_t(Width) - Line.Width - Line.RightIndent - Line.LeftIndent));
        break;
    default:
        break; // left, and anything unknown
    }
    const int64_t baseY = int64_t(Y) + Line.Ascent;
    for (TViewItem& item : Line.Items) {
        DrawItem(item, Sat(pos), Sat(baseY));
        pos += int64_t(item.ItemWidth()) - item.ItemOverlap();
    }
    Y = Sat(baseY + Line.Descent);
    if (PageSurface) PageSurface->FlushText();
}

void Justify(TLine& Line, int32_t Extra) {
    Justify(Line.Items, Extra);
}

void Justify(std::vector<TViewItem>& Items, int32_t Extra) {
    if (Extra <= 0 || Items.size() < 2) return;
    // Extra pixels go one at a time to the spaces in order, pass after
    // pass; that is Extra / k each plus one more for the first Extra % k,
    // computed directly so a huge Extra costs no more than a small one.
    std::vector<TViewItem*> spaces;
    for (size_t i = 0; i + 1 < Items.size(); ++i)
        if (Items[i].IsChar(chSpace)) spaces.push_back(&Items[i]);
    if (spaces.empty()) return;
    const int32_t k = int32_t(spaces.size());
    for (int32_t i = 0; i < k; ++i) {
        const int32_t add = Extra / k + (i < Extra % k ? 1 : 0);
        spaces[size_t(i)]->Width = SatAdd(spaces[size_t(i)]->ItemWidth(), add);
    }
}

TItemPlace PlaceItem(TViewItem& Item, int32_t X, int32_t BaseY) {
    TItemPlace place{X, Sat(int64_t(BaseY) - Item.ItemAscent())};
    // Code 0 is the book's full-page picture: it goes to the corner.
    if (Item.Style != siAnchorPage && Item.Code == 0) place = {0, 0};
    return place;
}

void MarkItem(TViewItem& Item, TItemPlace Place) {
    if (!PageSurface || !PageSurface->LinkMap) return;
    if (Item.Style != siAnchorPage) {
        const TStyle* style = StyleAt(Item.Style);
        if (!style || style->LinkText.empty()) return;
    }
    // Both corners are included: the mark reaches one cell past the item.
    PageSurface->LinkMap->FillRect(Place.X, Place.Top, Sat(int64_t(Place.X) + Item.ItemWidth()),
                                   Sat(int64_t(Place.Top) + Item.ItemHeight()), &Item);
}

void DrawItem(TViewItem& Item, int32_t X, int32_t BaseY) {
    TSurface* surface = PageSurface;
    if (!surface) return;
    if (Item.Style == siAnchorPage) {
        // The anchor's page number, in whatever font is selected now.
        const TAnchor* anchor = AnchorAt(Item.Code);
        if (!anchor) return;
        const TItemPlace place = PlaceItem(Item, X, BaseY);
        surface->DrawText(std::to_string(anchor->Page), place.X, place.Top);
        MarkItem(Item, place);
        return;
    }
    switch (Item.ItemKind()) {
    case skChar: {
        const TItemPlace place = PlaceItem(Item, X, BaseY);
        if (Item.Code == chZeroWidth || Item.Code == chHardSpace) return;
        surface->SelectStyle(Item.Style);
        if (Item.Code != chSpace)
            surface->DrawText(std::string(1, char(Item.Code & 0xFF)), place.X, place.Top);
        MarkItem(Item, place);
        break;
    }
    case skPicture:
    case skGlyph: {
        TImageItem* image = ImageAt(Item.Code);
        if (!image) return;
        const TItemPlace place = PlaceItem(Item, X, BaseY);
        bool glyph = Item.ItemKind() == skGlyph;
        if (!glyph) {
            const TStyle* style = StyleAt(Item.Style);
            glyph = style && !style->LinkText.empty() && Item.ItemWidth() < GlyphLinkWidth;
        }
        surface->FlushText();
        if (glyph)
            image->Image->BlendTo(*surface, place.X, place.Top, surface->GlyphKeyColour,
                                  surface->GlyphBlend);
        else
            image->Image->CopyTo(*surface, place.X, place.Top);
        MarkItem(Item, place);
        break;
    }
    default:
        break;
    }
}
