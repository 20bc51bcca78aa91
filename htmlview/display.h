// The display list: what layout produces and the painter reads.
//
// Plain positioned data in document pixels: filled rectangles (backgrounds,
// borders, rules, placeholders, square bullets), runs of text on a
// baseline, pictures, and ellipses (round bullets).
// Items are in painting order; text items are also in reading order, which
// selection and copying use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "htmlview/host.h"

struct THtNode;

struct THtItem {
    // Given, so that a new item gets its members' initial values only, not
    // a clearing of the whole first. Members widest first: no padding.
    THtItem() {}
    std::string Text;
    // Text: the document's text node it comes from (null for markers and
    // alt text), which copying reads the blocks, cells and breaks around;
    // picture: its <img>, whose image map clicks are read against.
    const THtNode* Node = nullptr;
    THtRect Box;      // text: its part of the line box (left, line top, width, line height)
    int Baseline = 0; // text
    int Font = -1;    // text: host font id
    THtColor Colour = 0;
    int Link = -1;    // index of the link the item belongs to
    int Picture = -1; // picture: host id
    // A tiled picture (a background): tiles of TileWidth x TileHeight cover
    // Box and no more, the first one TileDX, TileDY left of and above
    // Box's corner (less than a tile: the sizes are capped).
    int16_t TileDX = 0, TileDY = 0, TileWidth = 0, TileHeight = 0;
    uint16_t Spaces = 1;     // text: how many, with SpaceBefore (preformatted text keeps them)
    uint16_t BlankLines = 0; // text starting a line: empty lines just above it (copied as such)
    // ikBox: room taken, nothing drawn (a table's box, for the width).
    // ikEllipse: one inscribed in Box, in Colour (a list bullet).
    enum Kind : unsigned char { ikFill, ikText, ikPicture, ikBox, ikEllipse } Type = ikFill;
    bool LinkUnderline = false; // a link drawn underlined unless the viewer says otherwise
    bool LineStart = false;     // text: first text of a line
    bool SpaceBefore = false;   // text: a space separates it from the text before
    bool Marker = false;        // text: a list item's number (not copied; bullets are shapes)
    bool Tiled = false;
    bool Outline = false; // ellipse: only its outline, one pixel wide
};

struct THtDisplayList {
    std::vector<THtItem> Items;
    std::map<std::string, int> Anchors; // name -> y
    int Width = 0, Height = 0;          // Width: the page's, or more when content is wider

    // Moves every item and anchor by (dx, dy).
    void Translate(int dx, int dy);
    // Appends other's items and anchors (first anchor of a name wins).
    void Append(THtDisplayList&& other);
};

// A place in the text: a text item of a display list and a character in it.
struct THtTextPos {
    int Item = -1;
    int Char = 0;
    bool operator==(const THtTextPos&) const = default;
    bool operator<(const THtTextPos& o) const {
        return Item != o.Item ? Item < o.Item : Char < o.Char;
    }
};
