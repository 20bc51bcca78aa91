// Style computation: a computed style for every element of a document.
//
// The cascade runs in the order an old browser applied it: the defaults of
// each tag, then its presentational attributes (font, align, bgcolor, ...),
// then the <style> rules by specificity and order, then the element's style
// attribute; !important declarations of rules and the attribute win over the
// rest. Inherited properties (fonts, colours, alignment, white space, the
// enclosing link) pass from parent to child.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/dom.h"
#include "htmlview/host.h"
#include "htmlview/media.h"

enum THtDisplay {
    dsInline,
    dsBlock,
    dsListItem,
    dsTable,
    dsRowGroup,
    dsRow,
    dsCell,
    dsCaption,
    dsNone
};
enum THtTextAlign { taLeft, taCenter, taRight, taJustify };
enum THtWhiteSpace { wsNormal, wsPre, wsNoWrap, wsPreWrap };
enum THtVAlign { vaBaseline, vaTop, vaMiddle, vaBottom };
enum THtListStyle {
    lsDisc,
    lsCircle,
    lsSquare,
    lsDecimal,
    lsLowerAlpha,
    lsUpperAlpha,
    lsLowerRoman,
    lsUpperRoman,
    lsNone
};

// A length a percentage may give: Px >= 0, else Percent >= 0 (of the
// containing block's width), else none (auto).
struct THtBoxLength {
    int Px = -1;
    float Percent = -1;
    bool Set() const { return Px >= 0 || Percent >= 0; }
    int Of(int whole) const {
        return Px >= 0        ? Px
               : Percent >= 0 ? static_cast<int>(Percent * static_cast<float>(whole) / 100)
                              : -1;
    }
};

// One side of a border; it is drawn only when its style shows one.
struct THtBorderSide {
    int Width = 3; // "medium"
    THtColor Colour = 0;
    bool OwnColour = false; // else the text's colour
    bool Shown = false;
    int Drawn() const { return Shown ? Width : 0; }
};

enum THtBgRepeat : unsigned char { brRepeat, brRepeatX, brRepeatY, brNoRepeat };

// position: relative boxes stay in the flow (their offsets are not taken)
// but hold the absolute ones inside them; absolute and fixed boxes leave
// the flow and sit by their offsets in the nearest positioned box.
enum THtPosition : unsigned char { psStatic, psRelative, psAbsolute, psFixed };

// content-visibility: hidden shows no contents and is as high as its
// contain-intrinsic-size says; auto is laid out as the reader sees it once
// scrolled to (browsers draw the placeholder only until then): its
// contents at their own height. Both contain their contents' layout.
enum THtContentVisibility : unsigned char { cvVisible, cvAuto, cvHidden };

struct THtStyle {
    THtDisplay Display = dsInline;
    // Font.
    std::string FontFace;
    int FontSizePx = 16;  // FontSize rounded: the size of the system font
    double FontSize = 16; // pixels, as the cascade gives it (10pt is 13.33); text is measured at it
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool Mono = false;      // tt, code, pre and the like: DefPreFontName
    bool SmallCaps = false; // font-variant: small-caps (lower case drawn as smaller capitals)
    bool NoKerning = false; // font-kerning: none (the font's kerning pairs not applied)
    int BaselineShift = 0;  // positive raises (sup), negative lowers (sub)
    // Colours; HasBackground false means transparent.
    THtColor Colour = 0;
    THtColor Background = 0xFFFFFF;
    bool HasBackground = false;
    std::string BackgroundPicture; // tables, rows and cells: background= (tiled)
    // Text.
    THtTextAlign Align = taLeft;
    THtWhiteSpace WhiteSpace = wsNormal;
    THtVAlign VAlign = vaBaseline; // cells: their content; pictures: in the line
    // line-height: a factor of the font size (LineFactor > 0), else pixels
    // (LinePx >= 0), else the font's own height. Inherited as given: a
    // factor stays a factor, a length is inherited in pixels.
    double LineFactor = 0;
    int LinePx = -1;
    // text-indent of a block's first line: pixels plus a percentage of the
    // block's width.
    int TextIndent = 0;
    double TextIndentPercent = 0;
    // Box: margins and the left/right padding of lists and quotes, in pixels.
    int MarginTop = 0, MarginBottom = 0, MarginLeft = 0, MarginRight = 0;
    bool AutoLeft = false, AutoRight = false; // auto horizontal margins centre a table
    int PaddingLeft = 0, PaddingRight = 0;
    int PaddingTop = 0, PaddingBottom = 0; // blocks
    // The rest of the vertical margins and paddings past the nearest pixel,
    // in 1/64 px: blocks stack at fractions of a pixel, as in browsers, so
    // margins of 0.9em do not drift down a long page.
    int16_t MarginTopSub = 0, MarginBottomSub = 0, PaddingTopSub = 0, PaddingBottomSub = 0;
    THtBorderSide Border[4]; // top, right, bottom, left (blocks)
    // A border side's colour: its own, else the text's.
    THtColor BorderColour(int side) const {
        return Border[side].OwnColour ? Border[side].Colour : Colour;
    }
    // Blocks' width, min-width and max-width (of the content box).
    THtBoxLength Width, MinWidth, MaxWidth;
    // A block's background picture: how it repeats, and where its first
    // tile sits (pixels, else a percentage of the room the box leaves it).
    THtBgRepeat BgRepeat = brRepeat;
    THtBoxLength BgX{0, -1}, BgY{0, -1};
    THtListStyle ListStyle = lsDisc;
    THtContentVisibility ContentVisibility = cvVisible;
    THtPosition Position = psStatic;
    bool InlineBlock = false;    // display: inline-block (laid out inline, as wide as its width)
    bool BorderCollapse = false; // tables: border-collapse: collapse
    THtBoxLength Offset[4];      // top, right, bottom, left of a positioned box
    int IntrinsicHeight = -1;    // contain-intrinsic-size's height in pixels; -1 none
    // Links: index into THtStyledDocument::Links, -1 outside a link.
    int Link = -1;
    bool LinkUnderline = true; // false after text-decoration:none on or in the link
};

struct THtStyleDefaults {
    std::string FontName = "Times New Roman";
    // As the generic monospace: the system's face where it has one.
    std::string PreFontName = "DejaVu Sans Mono,Courier New";
    int FontSizePx = 16;
    THtColor Text = 0x000000;
    THtColor Link = 0xFF0000; // blue, 0x00BBGGRR
    THtColor Visited = 0x800080;
    // True for an href the reader has followed: the link takes the visited
    // colour (body vlink, else Visited). Empty: no link is visited.
    std::function<bool(const std::string& href)> IsVisited;
    // The text of a linked or imported style sheet by its URL (as the page
    // or, resolved, the importing sheet writes it); false when there is
    // none. Empty: linked sheets and imports are not read.
    std::function<bool(const std::string& url, std::string& text)> SheetText;
    THtMediaWindow Window; // what media queries test
};

struct THtStyledDocument {
    std::vector<THtStyle> Styles;   // indexed by THtNode::StyleIndex
    std::vector<std::string> Links; // href of each link, in document order
    THtColor LinkColour = 0, BodyBackground = 0;
    bool HasBodyBackground = false;
    std::string BodyPicture; // body background attribute
    // A media query tested the window's size: another size may give other styles.
    bool SizeDependent = false;
    // The document mode's layout habits. Quirks: the first top and last
    // bottom margin inside the body and a table cell are dropped. Not
    // Strut: a line is as high as what it holds (a picture alone in a line
    // leaves no gap below it); Strut: every line is at least as high as
    // its block's font and line-height.
    bool Quirks = true;
    bool Strut = false;
};

// Computes the styles of every element of doc (setting StyleIndex).
// spare: storage for the styles (a styled document's, kept from before).
THtStyledDocument ComputeStyles(THtDocument& doc, const THtStyleDefaults& defaults,
                                std::vector<THtStyle> spare = {});

// Pixels of an HTML font size 1..7.
int FontSizeForLevel(int level);
