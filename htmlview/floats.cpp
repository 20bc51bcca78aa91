// Floats of a formatting context (see THtFloats in layout_engine.h). Each
// side keeps how far down its first k floats reach: that only grows, so a
// look at the page at y skips, by a binary search, the floats that all end
// above it, and a line of a long page meets only the last few.
#include <algorithm>
#include <limits>
#include <vector>

#include "htmlview/layout_engine.h"

namespace {

// The first float of a side that may reach below y.
size_t FirstBelow(const std::vector<int>& reach, int y) {
    return static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), y) - reach.begin());
}

} // namespace

void THtFloats::Add(bool right, const THtFloatBox& f) {
    std::vector<int>& reach = right ? rightReach_ : leftReach_;
    reach.push_back(reach.empty() ? f.Bottom : std::max(reach.back(), f.Bottom));
    (right ? right_ : left_).push_back(f);
}

bool THtFloats::Edges(int y, int h, int left, int right, int& l, int& r) const {
    l = left;
    r = right;
    bool met = false;
    int bottom = y + std::max(h, 1);
    for (size_t k = FirstBelow(leftReach_, y); k < left_.size(); ++k)
        if (left_[k].Top < bottom && left_[k].Bottom > y) {
            l = std::max(l, left_[k].Right);
            met = met || left_[k].Right > left;
        }
    for (size_t k = FirstBelow(rightReach_, y); k < right_.size(); ++k)
        if (right_[k].Top < bottom && right_[k].Bottom > y) {
            r = std::min(r, right_[k].Left);
            met = met || right_[k].Left < right || right_[k].Left <= left;
        }
    return met;
}

int THtFloats::NextBottom(int y) const {
    int best = -1;
    for (size_t k = FirstBelow(leftReach_, y); k < left_.size(); ++k)
        if (left_[k].Bottom > y && (best < 0 || left_[k].Bottom < best)) best = left_[k].Bottom;
    for (size_t k = FirstBelow(rightReach_, y); k < right_.size(); ++k)
        if (right_[k].Bottom > y && (best < 0 || right_[k].Bottom < best)) best = right_[k].Bottom;
    return best;
}

int THtFloats::Bottom() const {
    return std::max({0, SideBottom(false), SideBottom(true)});
}

int THtFloats::SideBottom(bool right) const {
    const std::vector<int>& reach = right ? rightReach_ : leftReach_;
    return reach.empty() ? std::numeric_limits<int>::min() : reach.back();
}
