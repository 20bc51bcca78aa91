// The typesetter: chapters of blocks in, pages of positioned lines out.
//
// Paragraphs are broken by total fit (linebreak.h) with hyphenation;
// pages are filled line by line to the bottom of the text area, with no
// orphan (a paragraph's first line alone at a page's foot) and no widow
// (its last line alone at a page's head), headings kept with what
// follows, pictures whole, footnotes on the page of their reference.
// Every position is a whole pixel: in glyph mode each glyph is a picture
// of exactly its advance, so the reader draws the lines as set here.
//
// The layout reads fonts only through TFontProvider, so tests run it over
// fixed metrics. It reports what it had to bend (a word split because it
// fits no line) in Warnings, naming file and line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/pagorix-pack/fonts.h"
#include "tools/pagorix-pack/markdown.h"
#include "tools/pagorix-pack/pictures.h"
#include "tools/pagorix-pack/settings.h"

class THyphenator;

// A text style as set: which font, colour and decoration, link.
struct TTextStyle {
    TFontSpec Font;      // family, points, bold, italic
    uint32_t Colour = 0; // 0x00RRGGBB
    bool Underline = false;
    bool Strike = false;
    int32_t Raise = 0; // pixels above the baseline (footnote marks)
    std::string Link;  // "#anchor", a web address, or ""
    bool operator<(const TTextStyle& O) const;
};

struct TSetItem {
    enum TKind : uint8_t {
        ikGlyph,      // Char in Style, Width its advance (kerning included)
        ikSpace,      // blank of Width in Style
        ikPicture,    // Picture (index into TSetBook::Pictures)
        ikAnchor,     // marks anchor Anchor (index into TSetBook::Anchors)
        ikPageNumber, // the page number of anchor Anchor, right-aligned
    } Kind = ikGlyph;
    uint16_t Style = 0;
    char32_t Char = 0;
    int32_t Width = 0;
    int32_t Picture = -1;
    int32_t Anchor = -1;
};

struct TSetLine {
    int32_t Height = 0, Ascent = 0, Descent = 0;
    int32_t LeftIndent = 0, RightIndent = 0;
    uint8_t Align = 0;      // 0 left, 1 right, 2 centre, 3 justify (system text only)
    bool Justified = false; // glyph mode: spaces already widened to the column
    std::vector<TSetItem> Items;
    // A body paragraph's line: which paragraph, which of its lines, of how
    // many (-1 for other lines), for the page breaking and its checks.
    int32_t Para = -1, ParaLine = 0, ParaLines = 0;
    int32_t Width() const;
};

struct TSetPage {
    std::vector<TSetLine> Lines;
};

struct TSetPicture {
    TPicture Picture;
    bool Keyed = false;   // drawn as a glyph (blended, key colour left out)
    int32_t Baseline = 0; // rows above the baseline
};

struct TSetAnchor {
    std::string Name;
    int32_t Page = 0;
};

struct TContentsEntry {
    std::string Text;
    int Level = 1;
    int32_t Anchor = -1;
};

struct TSetBook {
    TBookSettings Settings;
    std::vector<TSetPage> Pages;
    std::vector<TSetAnchor> Anchors;
    std::vector<TSetPicture> Pictures; // index 0 is the cover (or a blank)
    std::vector<TTextStyle> Styles;
    std::vector<TContentsEntry> Contents;
    std::vector<std::string> Warnings;
    int32_t ColumnWidth = 0;
    int32_t TextHeight = 0; // lines fit from the top margin down to this
};

// Fonts for the layout: metrics of a style, and a glyph's coverage (for
// drop capitals).
class TFontProvider {
  public:
    virtual ~TFontProvider() = default;
    virtual TFaceMetrics& Metrics(const TFontSpec& Font) = 0;
    virtual TGlyphBitmap Render(const TFontSpec& Font, int32_t Pixels, char32_t C) = 0;
};

// Over a TFontLibrary.
class TLibraryFonts : public TFontProvider {
  public:
    explicit TLibraryFonts(TFontLibrary& Library) : Library(Library) {}
    TFaceMetrics& Metrics(const TFontSpec& Font) override;
    TGlyphBitmap Render(const TFontSpec& Font, int32_t Pixels, char32_t C) override;

  private:
    TFontLibrary& Library;
};

// Over fixed metrics (tests): every font gives the same TFixedMetrics
// scaled by its size; glyphs render as filled boxes.
class TFixedFonts : public TFontProvider {
  public:
    TFaceMetrics& Metrics(const TFontSpec& Font) override;
    TGlyphBitmap Render(const TFontSpec& Font, int32_t Pixels, char32_t C) override;
    std::map<char32_t, int32_t> Widths; // per character, at 11 points

  private:
    std::map<int32_t, std::unique_ptr<TFixedMetrics>> BySize;
};

// Loads a picture named in a chapter (relative to its folder).
using TPictureLoader = std::function<TPicture(const std::string& Path)>;

struct TTypesetInput {
    TBookSettings Settings;
    std::vector<TChapter> Chapters;
    TFontProvider* Fonts = nullptr;
    THyphenator* Hyphens = nullptr; // nullptr: no hyphenation
    TPictureLoader Pictures;
    bool FirstFit = false; // break by first fit (for comparison)
};

// Typesets the book. Throws ETypesetError "file:line: ..." for bad input
// (a missing or undecodable picture, one taller than the text area, a
// link to an anchor that does not exist, an unsafe link).
TSetBook Typeset(const TTypesetInput& Input);
