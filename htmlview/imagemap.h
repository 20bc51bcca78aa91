// Client-side image maps: <map name> with <area shape coords href> (and
// <a shape coords href> directly in a map), read from the document tree
// once per load and hit-tested in picture pixels.
//
// Shapes: rect (x1,y1,x2,y2: left and top edges in, right and bottom out;
// corners given either way round), circle (cx,cy,r: the rim in), poly
// (x1,y1,x2,y2,...: at least three corners, even-odd rule) and default (the
// whole picture). A missing or unknown shape is a rect. Areas with too few
// numbers for their shape take no point. Numbers are parted by anything
// that is no digit, sign or point, as the era's pages write them ("10, 20",
// "10 20", "10px,20px"). The first area in the map's order that contains a
// point wins, even one without a link (nohref, or no href): it takes the
// point and nothing is followed.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlview/dom.h"

// Numbers kept per area: a longer polygon is cut off there.
constexpr size_t htMaxAreaCoords = 20000;

struct THtMapArea {
    enum Shape : unsigned char { asRect, asCircle, asPoly, asDefault } Kind = asRect;
    std::vector<double> Coords;
    const THtNode* Node = nullptr;     // the <area> (or <a>)
    const std::string* Href = nullptr; // null: the area takes the point but is no link

    // x, y in picture pixels.
    bool Contains(double x, double y) const;
};

struct THtImageMap {
    std::vector<THtMapArea> Areas; // in document order

    // The first area that contains the point, null for none.
    const THtMapArea* AreaAt(double x, double y) const;
};

// The numbers of a coords attribute, at most htMaxAreaCoords of them.
std::vector<double> ParseAreaCoords(std::string_view text);
// An <area> (or <a> in a map) read as an area.
THtMapArea ReadArea(const THtNode& area);

// Every map of one document. The areas point into the tree: rebuild when
// the document changes.
class THtImageMaps {
  public:
    void Build(const THtNode& root);
    void Clear();
    // The map a picture's usemap value names ("#name"; a value without '#'
    // is taken as the name itself, a document before the '#' is ignored):
    // the first map whose name (else id) matches exactly, else the first
    // that matches without regard to ASCII case. Null when none does.
    const THtImageMap* Find(const std::string& usemap) const;
    size_t Count() const { return maps_.size(); }

  private:
    void Walk(const THtNode& n, int depth);
    void Collect(const THtNode& n, THtImageMap& map, int depth);

    std::vector<THtImageMap> maps_;
    std::unordered_map<std::string, size_t> exact_, folded_;
};
