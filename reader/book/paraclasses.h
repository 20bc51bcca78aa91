// Pages, lines and items: a page as the publishing tool laid it out.
//
// An item is a 16-bit Code and a 16-bit Style index; what the code means
// (a character, a picture, an anchor, a control code) is the style's kind.
// Items are measured again with the reader's own fonts (through the
// ItemMeasurer that the drawing layer installs: the page surface) and
// pictures; a character's width is measured once and cached in Width,
// which is also where justification leaves its extra pixels. An item
// naming a style, picture or anchor the book lacks measures 0. Line widths
// add in saturating arithmetic, so no stored value can overflow them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Control codes of style 0.
constexpr uint16_t ccAlignLeft = 1; // codes 1..4 set Align to 0..3 in AddItem
constexpr uint16_t ccAlignJustify = 4;
constexpr uint16_t ccLineEnd = 13; // never kept in a line

// Character codes with a meaning of their own.
constexpr uint16_t chHardSpace = 31; // measured as a space, drawn as nothing
constexpr uint16_t chSpace = 32;
constexpr uint16_t chZeroWidth = 150; // width 0, never cached

// Line alignments.
constexpr uint8_t laLeft = 0;
constexpr uint8_t laRight = 1;
constexpr uint8_t laCentre = 2;
constexpr uint8_t laJustify = 3;

// Measures text in the reader's own fonts. The book cannot draw, so the
// drawing layer above it installs one: setting PageSurface makes the page
// surface the measurer.
class TItemMeasurer {
  public:
    // Makes the font of style Index current; nothing when it is current
    // already or Index is no text style.
    virtual void SelectStyle(int32_t Index) = 0;
    // Extent of S, and the ascent, in the current font.
    virtual int32_t TextWidth(const std::string& S) = 0;
    virtual int32_t TextHeight(const std::string& S) = 0;
    virtual int32_t TextAscent() = 0;

  protected:
    ~TItemMeasurer() = default;
};

// The measurer in use; nullptr while there is none.
extern TItemMeasurer* ItemMeasurer;

class TViewItem {
  public:
    TViewItem() = default;
    TViewItem(uint16_t Code, uint16_t Style) : Code(Code), Style(Style) {}

    // Set the field and forget the measured width.
    void SetCode(uint16_t C) {
        Code = C;
        Width = -1;
    }
    void SetStyle(uint16_t S) {
        Style = S;
        Width = -1;
    }

    uint8_t ItemKind() const;
    // Cached Width if measured. Pictures (kinds 2, 4): the picture's width,
    // not cached. Kind 1: 0 for code 150 (not cached); else the width of the
    // one character (a space for 31) in the style's font, cached. Style 4:
    // the width of "0000" in the font in use, cached. Otherwise 0, cached.
    // Without an ItemMeasurer a text measure is 0 and not cached.
    int32_t ItemWidth();
    // Pictures: height. Kind 1 (its font selected first) and style 4 (font
    // in use): height of the one-character text of Code. Otherwise 0.
    int32_t ItemHeight();
    // Pictures: Baseline. Kind 1 and style 4: the font's ascent. Else 0.
    int32_t ItemAscent();
    // Pictures: Overlap. Otherwise 0.
    int32_t ItemOverlap();
    // Kind 1 and Code == C.
    bool IsChar(uint16_t C) const;

    int32_t Width = -1; // cached width; -1 while not measured
    uint16_t Code = 0;
    uint16_t Style = 0;
};

class TLine {
  public:
    explicit TLine(uint8_t Align = laLeft) : Align(Align) {}

    // Style 0 codes 1..4 set Align to Code - 1 (the item is still added);
    // style 0 code 13 is dropped. Otherwise appends Item and adds its width.
    void AddItem(const TViewItem& Item);
    // Width := sum of ItemWidth; for right and centre alignment a trailing
    // space (kind 1, code 32) is taken off again.
    void MeasureLine();
    // Width + LeftIndent + RightIndent, saturated to int32.
    int32_t FullWidth() const;

    std::vector<TViewItem> Items;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    uint8_t Align;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
};

class TPage {
  public:
    // Frees the lines and sets Unloaded, unless Offset is 0 (a page with no
    // block to read them back from) or the page is already unloaded.
    void UnloadPage();

    std::vector<std::unique_ptr<TLine>> Lines;
    int32_t Offset = 0; // of the page's block in the book; 0 for none
    bool Unloaded = false;
};

// a + b and a - b clamped to the int32 range.
int32_t SatAdd(int32_t A, int32_t B);
int32_t SatSub(int32_t A, int32_t B);
