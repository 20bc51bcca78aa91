// Paragraph breaking over boxes, glue and penalties: total fit (the
// Knuth-Plass method: the breaks that minimise the sum of the lines'
// demerits over the whole paragraph) and, for comparison, first fit.
//
// Widths are whole pixels; the line widths may differ from line to line
// (a drop capital narrows the first lines). Total fit never gives an
// overfull line: when no set of breaks keeps every line within its
// stretch and shrink, it runs again with unlimited stretch; the caller
// splits any box wider than a line beforehand. A line that ends in glue of
// unlimited stretch (the paragraph's last) is never shrunk.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TBreakItem {
    enum TKind : uint8_t { bkBox, bkGlue, bkPenalty } Kind = bkBox;
    int32_t Width = 0;
    int32_t Stretch = 0;  // glue
    int32_t Shrink = 0;   // glue
    int32_t Penalty = 0;  // penalty: <= -10000 forces a break, >= 10000 forbids one
    bool Flagged = false; // penalty: a hyphen
};

constexpr int32_t InfinitePenalty = 10000;

struct TBreakLine {
    size_t Start = 0;    // first item of the line (glue and penalties after a break dropped)
    size_t End = 0;      // the break: the item index (a glue or penalty) the line ends at
    double Ratio = 0;    // adjustment ratio: the glue's share of stretch (>0) or shrink (<0)
    int32_t Natural = 0; // natural width of the line, a hyphen included
    bool Hyphenated = false;
};

struct TBreakParams {
    double Tolerance = 3; // largest adjustment ratio of a feasible line
    int32_t LinePenalty = 10;
    int32_t FlaggedDemerits = 3000; // two hyphenated lines in a row
    int32_t FitnessDemerits = 3000; // neighbouring lines of very different tightness
    // Looseness 0; lines of unlimited stretch allowed in the last resort.
};

// Line width of line number N (0 first).
using TLineWidths = std::function<int32_t(size_t)>;

// Total fit. Items must end with a forced break (a penalty of
// -InfinitePenalty), normally after a glue of infinite stretch.
std::vector<TBreakLine> BreakTotalFit(const std::vector<TBreakItem>& Items,
                                      const TLineWidths& Widths, const TBreakParams& Params = {});
// First fit: each line takes as many items as fit at natural width
// (shrinking as needed), then breaks at the last legal place.
std::vector<TBreakLine> BreakFirstFit(const std::vector<TBreakItem>& Items,
                                      const TLineWidths& Widths);

// Stretch that counts as infinite (the last line's fill).
constexpr int32_t FillStretch = 1 << 20;
