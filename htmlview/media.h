// Media queries: whether the rules of an @media block, an @import or a
// linked sheet's media attribute apply to the viewer's window. The window
// is a screen; widths and heights are its size in pixels (em and rem of
// a 16px font), colour schemes and motion are the light and plain ones.
// A query this reader cannot read, or that tests what it does not know,
// holds for nothing, as in browsers.
#pragma once

#include <string_view>

// What media queries are tested against: the window's size in pixels.
struct THtMediaWindow {
    int Width = 0, Height = 0;
};

// Whether a media query list ("screen", "print", "screen and (min-width:
// 600px)", "not print, (max-width: 40em)"; empty: all) holds for the screen
// window; sets *sizeDependent when a width or height was tested.
bool MediaMatches(std::string_view list, const THtMediaWindow& window,
                  bool* sizeDependent = nullptr);
