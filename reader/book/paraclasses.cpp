// Items, lines and pages: measuring and the line's control codes. Text is
// measured by the ItemMeasurer, pictures come from Images.
#include "reader/book/paraclasses.h"

#include <limits>
#include <string>

#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/pixels/imageclass.h"

// Measures items and sums them into line widths that the painter uses to place text. ItemWidth
// takes a character's width from the installed measurer and keeps it in the item, and AddItem and
// MeasureLine add these up. DrawLine calls MeasureLine before Justify, which widens the cached
// widths of spaces, so those widths carry over to the next drawing.
TItemMeasurer* ItemMeasurer = nullptr;

// The sum is taken in 64 bits, where two int32 values cannot overflow, and then clamped:
// 2147483647 + 1 stays 2147483647.
int32_t SatAdd(int32_t A, int32_t B) {
    const int64_t S = int64_t(A) + B;
    if (S > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (S < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(S);
}

int32_t SatSub(int32_t A, int32_t B) {
    const int64_t S = int64_t(A) - B;
    if (S > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (S < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(S);
}

namespace {

bool IsPicture(uint8_t Kind) {
    return Kind == skPicture || Kind == skGlyph;
}

std::string CharText(uint16_t Code) {
    // Only the low byte counts, so code 321 (0x141) measures as byte 65; DrawItem applies the same
    // mask.
    return std::string(1, char(Code & 0xFF));
}

// Sizes of a picture item; nullptr for a missing picture.
TImageItem* Picture(const TViewItem& Item) {
    return ImageAt(Item.Code);
}

// A page-number reference whose anchor exists.
bool IsAnchorPage(const TViewItem& Item) {
    return Item.Style == siAnchorPage && AnchorAt(Item.Code) != nullptr;
}

// The measurer with the item's font selected (kind 1), or the font in use.
TItemMeasurer* TextMeasurer(const TViewItem& Item, bool SelectOwnFont) {
    // Without SelectOwnFont the result depends on whichever style was selected last.
    if (!ItemMeasurer) return nullptr;
    if (SelectOwnFont) ItemMeasurer->SelectStyle(Item.Style);
    return ItemMeasurer;
}

} // namespace

uint8_t TViewItem::ItemKind() const {
    return StyleKind(Style);
}

bool TViewItem::IsChar(uint16_t C) const {
    return ItemKind() == skChar && Code == C;
}

int32_t TViewItem::ItemWidth() {
    // Comes before any look at the kind, so a space widened by Justify keeps its extra pixels
    // until Width is set back to -1.
    if (Width != -1) return Width;
    const uint8_t Kind = ItemKind();
    if (IsPicture(Kind)) {
        const TImageItem* P = Picture(*this);
        return P ? int32_t(P->ImageWidth()) : 0;
    }
    if (Kind == skChar) {
        if (Code == chZeroWidth) return 0;
        TItemMeasurer* S = TextMeasurer(*this, true);
        // Width stays -1 here, so the item is measured properly once a measurer is installed.
        if (!S) return 0;
        Width = S->TextWidth(Code == chHardSpace ? std::string(" ") : CharText(Code));
        return Width;
    }
    if (Style == siAnchorPage && IsAnchorPage(*this)) {
        TItemMeasurer* S = TextMeasurer(*this, false);
        if (!S) return 0;
        // Four digits are reserved whatever the anchor's page number is.
        Width = S->TextWidth("0000");
        return Width;
    }
    Width = 0;
    return Width;
}

int32_t TViewItem::ItemHeight() {
    const uint8_t Kind = ItemKind();
    if (IsPicture(Kind)) {
        const TImageItem* P = Picture(*this);
        return P ? int32_t(P->ImageHeight()) : 0;
    }
    if (Kind == skChar || IsAnchorPage(*this)) {
        TItemMeasurer* S = TextMeasurer(*this, Kind == skChar);
        return S ? S->TextHeight(CharText(Code)) : 0;
    }
    return 0;
}

// PlaceItem subtracts this from the baseline: baseline 112 and ascent 12 put the top at 100.
int32_t TViewItem::ItemAscent() {
    const uint8_t Kind = ItemKind();
    if (IsPicture(Kind)) {
        const TImageItem* P = Picture(*this);
        return P ? P->Baseline : 0;
    }
    if (Kind == skChar || IsAnchorPage(*this)) {
        TItemMeasurer* S = TextMeasurer(*this, Kind == skChar);
        return S ? S->TextAscent() : 0;
    }
    return 0;
}

int32_t TViewItem::ItemOverlap() {
    if (!IsPicture(ItemKind())) return 0;
    const TImageItem* P = Picture(*this);
    return P ? P->Overlap : 0;
}

void TLine::AddItem(const TViewItem& Item) {
    if (Item.Style == siControl) {
        if (Item.Code >= ccAlignLeft && Item.Code <= ccAlignJustify)
            Align = uint8_t(Item.Code - ccAlignLeft);
        else if (Item.Code == ccLineEnd)
            return;
    }
    Items.push_back(Item);
    // Measures the stored copy, so the cached width lands in the line's own item.
    Width = SatAdd(Width, Items.back().ItemWidth());
}

// Safe to repeat after Justify: a 340 pixel line spread to 360 now sums to 360, leaving no extra
// to add again.
void TLine::MeasureLine() {
    Width = 0;
    if (Items.empty()) return;
    for (TViewItem& Item : Items)
        Width = SatAdd(Width, Item.ItemWidth());
    if ((Align == laRight || Align == laCentre) && Items.back().IsChar(chSpace))
        Width = SatSub(Width, Items.back().ItemWidth());
}

int32_t TLine::FullWidth() const {
    return SatAdd(SatAdd(Width, LeftIndent), RightIndent);
}

// Clearing Lines destroys the items, so pointers to them, such as link map entries, must not be
// used afterwards.
void TPage::UnloadPage() {
    if (Offset == 0 || Unloaded) return;
    Unloaded = true;
    Lines.clear();
}
