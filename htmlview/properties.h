// Properties: the declarations this viewer knows, read from their text
// and applied to a computed style, and the readers of values that tags'
// presentational attributes share with them (alignment, font families).
//
// A value that cannot be read leaves the style as it was, as an old
// browser passes over what it does not know. Sizes in em and percent are
// of the parent's font, except line heights, which are of the element's
// own: font sizes are therefore applied first (ApplyFontSize) and the
// other declarations after them (ApplyDeclaration).
#pragma once

#include <string>

#include "htmlview/css.h"
#include "htmlview/style.h"

// std::lround on the value clamped to a million (halves away from zero);
// NaN reads as 0.
int RoundPx(double v);
// A vertical length as blocks stack it: the nearest pixel, and the rest
// in 1/64 px (the value cut to whole 64ths, as browsers keep it).
void SplitPx(double v, int& px, int16_t& sub);
// Sets the font size (clamped to 1..400 pixels) and its rounding.
void SetFontSize(THtStyle& s, double px);
THtTextAlign ReadAlign(const std::string& v, THtTextAlign fallback);
// Cells' and rows' valign: middle unless top, bottom or baseline.
THtVAlign ReadVAlign(const std::string& v);
// A font family list as the host takes it: quotes dropped, generic names
// mapped to Windows fonts (mono set for monospace), each name once, at
// most 16 names of at most 31 characters, joined by commas.
std::string ReadFamily(const std::string& v, bool& mono);

// What the root-relative and window-relative units are of.
struct THtUnits {
    double RootFont = 16; // rem: the root element's font size in pixels
    int WindowWidth = 0, WindowHeight = 0;
};

// Pixels of a length in em, ex, ch, rem, vw, vh or pixels for a font of
// fontSize pixels (s: its face); false for other units (percentages, auto).
bool LengthPx(const THtLength& l, double fontSize, const THtStyle& s, const THtUnits& u,
              double& px);

// The size that d gives the font, when it is font-size or font; parent:
// the parent element's style.
void ApplyFontSize(const THtDecl& d, THtStyle& s, const THtStyle& parent,
                   const THtUnits& units = {});
// Every other property d sets (font-size is ApplyFontSize's). True when
// it set a margin.
bool ApplyDeclaration(const THtDecl& d, THtStyle& s, const THtStyle& parent,
                      const THtUnits& units = {});
