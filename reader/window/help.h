// help: the reader's message and information boxes, drawn by the program
// itself on the shared canvas MessageSurface and copied to a borderless
// window of the canvas's size (THelpWin, help_win.h).
//
// This half is the box's own logic, free of the window: where its buttons
// go, which button a point or a key picks, and how the box is drawn into
// the canvas. A box redraws the whole of its part of the canvas each time,
// since every box shares that one canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/pixels/ViewAsm.h"

class TSurface;

namespace pagorix {

struct TBoxButton {
    std::int32_t ButtonLeft = 0, ButtonTop = 0, ButtonRight = 0,
                 ButtonBottom = 0; // both ends included
    std::string ButtonCaption;
};

// Canvas layout.
constexpr TCell BoxPanelColour = 0x00FFFFFF;
constexpr TCell BoxHoverColour = 0x00E0E0E0;

// LastIndex (the index of the last button, -1 for none) brought into the
// range -1 .. CaptionCount - 1.
std::int32_t BoxLastIndex(std::int32_t LastIndex, std::size_t CaptionCount);

// One button per caption up to LastIndex (in range), right to left from
// the canvas's right edge: Captions[0] is the rightmost. Each is 80 pixels
// wide with 6 between them, on rows 124 to 146.
std::vector<TBoxButton> LayoutBoxButtons(std::int32_t LastIndex,
                                         const std::vector<std::string>& Captions);

// Index of the button that holds (X, Y), or -1.
std::int32_t BoxButtonAt(const std::vector<TBoxButton>& Buttons, std::int32_t X, std::int32_t Y);

// The keyword list of a key: a button is chosen by the key when its
// caption in capitals followed by ":" occurs in the list.
const char* BoxKeyKeywords(std::int32_t KeyCode);

// The last button that KeyCode chooses (see BoxKeyKeywords), or -1.
std::int32_t BoxButtonForKey(const std::vector<TBoxButton>& Buttons, std::int32_t KeyCode);

// Draws the box into Canvas: the panel, Message (split at carriage
// returns) and the buttons, Hover highlighted (-1: none). Text still
// pending in the canvas's device is put out before cells are filled, so
// overlong lines and captions overlap what is filled after them.
void DrawBox(TSurface& Canvas, const std::string& Message, const std::vector<TBoxButton>& Buttons,
             std::int32_t Hover);

} // namespace pagorix
