// Image maps: reading areas from the tree and testing points against them.
#include "htmlview/imagemap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/ascii.h"

namespace {

// The tree's depth is capped when it is built; this only guards the walk.
constexpr int kMaxWalkDepth = htMaxDepth + 16;

} // namespace

// A scan that skips what cannot start a number: "10px,20px" gives 10 and 20, "10-20" gives 10 and
// -20, and "1.5.5" gives 1.5 and 0.5.
std::vector<double> ParseAreaCoords(std::string_view text) {
    std::vector<double> out;
    size_t i = 0;
    while (i < text.size() && out.size() < htMaxAreaCoords) {
        char c = text[i];
        // A sign or point counts only with a digit or point right after it. That still lets "-."
        // through, which the digits check below drops.
        bool starts = (c >= '0' && c <= '9') ||
                      ((c == '-' || c == '+' || c == '.') && i + 1 < text.size() &&
                       ((text[i + 1] >= '0' && text[i + 1] <= '9') || text[i + 1] == '.'));
        if (!starts) {
            ++i;
            continue;
        }
        // Digits, one point and digits; the number ends at anything else.
        size_t st = i;
        if (c == '-' || c == '+') ++i;
        bool point = false, digits = false;
        while (i < text.size()) {
            char d = text[i];
            if (d >= '0' && d <= '9')
                digits = true;
            else if (d == '.' && !point)
                point = true;
            else
                break;
            ++i;
        }
        if (!digits) continue; // a lone sign or point
        // The copy gives strtod a terminated string and holds it to the characters scanned, so
        // "1e5" reads as 1 and 5, not as an exponent.
        std::string num(text.substr(st, i - st));
        double v = std::strtod(num.c_str(), nullptr);
        // A digit run too long for a double becomes 0 instead of the limit; the clamp keeps the
        // products in Contains far from overflow.
        if (!std::isfinite(v)) v = 0;
        out.push_back(std::clamp(v, -1e7, 1e7));
    }
    return out;
}

THtMapArea ReadArea(const THtNode& n) {
    THtMapArea a;
    a.Node = &n;
    std::string shape = n.LowerAttr("shape");
    while (!shape.empty() && (shape.back() == ' ' || shape.back() == '\t'))
        shape.pop_back();
    while (!shape.empty() && (shape.front() == ' ' || shape.front() == '\t'))
        shape.erase(0, 1);
    if (shape == "circle" || shape == "circ")
        a.Kind = THtMapArea::asCircle;
    else if (shape == "poly" || shape == "polygon")
        a.Kind = THtMapArea::asPoly;
    else if (shape == "default")
        a.Kind = THtMapArea::asDefault;
    else
        a.Kind = THtMapArea::asRect;
    if (const std::string* c = n.Attr("coords")) a.Coords = ParseAreaCoords(*c);
    if (!n.Attr("nohref")) a.Href = n.Attr("href");
    return a;
}

bool THtMapArea::Contains(double x, double y) const {
    const std::vector<double>& c = Coords;
    switch (Kind) {
    case asDefault:
        return true;
    case asRect: {
        if (c.size() < 4) return false;
        // Corners 30,40,10,20 cover x from 10 up to but not including 30, so rects that share an
        // edge never both take a point on it.
        double l = std::min(c[0], c[2]), r = std::max(c[0], c[2]);
        double t = std::min(c[1], c[3]), b = std::max(c[1], c[3]);
        return x >= l && x < r && y >= t && y < b;
    }
    case asCircle: {
        if (c.size() < 3 || c[2] <= 0) return false;
        double dx = x - c[0], dy = y - c[1];
        // Squares are compared, so no root is needed: with radius 5 about 0,0 the point 3,4 is in,
        // as 9 + 16 = 25.
        return dx * dx + dy * dy <= c[2] * c[2];
    }
    case asPoly: {
        // An odd last number is dropped: seven numbers make three corners.
        size_t n = c.size() / 2;
        if (n < 3) return false;
        // Even-odd: count the edges a ray to the right of the point crosses.
        bool in = false;
        // j trails i and starts at the last corner, so the closing edge is tested too.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
            // The first test also rules out level edges, so yj - yi is never zero here. In the
            // square 0,0,10,0,10,10,0,10 the point 5,5 crosses only the edge at x = 10, one flip,
            // so it is in.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }
    }
    return false;
}

const THtMapArea* THtImageMap::AreaAt(double x, double y) const {
    // Order decides: a default area hides every area listed after it.
    for (const THtMapArea& a : Areas)
        if (a.Contains(x, y)) return &a;
    return nullptr;
}

void THtImageMaps::Clear() {
    maps_.clear();
    exact_.clear();
    folded_.clear();
}

void THtImageMaps::Build(const THtNode& root) {
    Clear();
    Walk(root, 0);
}

void THtImageMaps::Walk(const THtNode& n, int depth) {
    if (depth > kMaxWalkDepth) return;
    if (n.Is("map")) {
        size_t index = maps_.size();
        // Collect adds to this map's areas but never to maps_, so the reference holds. The tables
        // keep indexes because later growth may move the maps.
        maps_.emplace_back();
        Collect(n, maps_.back(), depth);
        for (const char* key : {"name", "id"})
            if (const std::string* v = n.Attr(key); v && !v->empty()) {
                // Names and ids share the tables, so an earlier map's id beats a later map's equal
                // name.
                exact_.emplace(*v, index); // the first of a name wins
                folded_.emplace(LowerCaseAscii(*v), index);
            }
    }
    // The walk also goes on inside a map, which gives a nested map its own entry.
    for (const auto& c : n.Children)
        if (c->Type == THtNode::nkElement) Walk(*c, depth + 1);
}

void THtImageMaps::Collect(const THtNode& n, THtImageMap& map, int depth) {
    if (depth > kMaxWalkDepth) return;
    for (const auto& child : n.Children) {
        const THtNode& c = *child;
        if (c.Type != THtNode::nkElement || c.Is("map")) continue; // a map inside has its own areas
        if (c.Is("area") || (c.Is("a") && c.Attr("coords"))) map.Areas.push_back(ReadArea(c));
        // Children are searched even under an element that is no area, so areas wrapped in other
        // markup are found, in document order.
        Collect(c, map, depth + 1);
    }
}

const THtImageMap* THtImageMaps::Find(const std::string& usemap) const {
    // Cut at the first '#': "page.htm#nav" looks up "nav".
    size_t hash = usemap.find('#');
    std::string name = hash == std::string::npos ? usemap : usemap.substr(hash + 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.erase(0, 1);
    if (name.empty()) return nullptr;
    // With maps "Nav" and then "nav", "#nav" finds the second by exact match and "#NAV" the first
    // by folded case.
    if (auto it = exact_.find(name); it != exact_.end()) return &maps_[it->second];
    if (auto it = folded_.find(LowerCaseAscii(name)); it != folded_.end())
        return &maps_[it->second];
    return nullptr;
}
