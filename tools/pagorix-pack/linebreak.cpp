// Total-fit and first-fit breaking.
#include "tools/pagorix-pack/linebreak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Running totals over items. They are 64-bit because a single fill glue already adds FillStretch
// (1 << 20) to the stretch.
struct TSums {
    int64_t Width = 0, Stretch = 0, Shrink = 0;
};

// Tells whether a line may end at item I. Glue counts only directly after a box, so glue that
// follows a forbidding penalty cannot be broken at either.
bool Breakable(const std::vector<TBreakItem>& Items, size_t I) {
    const TBreakItem& It = Items[I];
    if (It.Kind == TBreakItem::bkPenalty) return It.Penalty < InfinitePenalty;
    // The fill before a forced break is no place to break: that would leave
    // an empty last line.
    if (It.Kind == TBreakItem::bkGlue)
        return I > 0 && Items[I - 1].Kind == TBreakItem::bkBox && It.Stretch < FillStretch;
    return false;
}

// One way of setting the paragraph up to a break. Previous links back to the start node, the one
// without a Previous, and shared ownership keeps a path alive as long as some later node still
// builds on it.
struct TNode {
    size_t Position = 0;
    size_t Line = 0; // lines before this break
    int Fitness = 1;
    TSums Totals;
    // Sum over the lines from the start up to this break, not the cost of the last line alone.
    double Demerits = 0;
    double Ratio = 0;
    std::shared_ptr<TNode> Previous;
};

// Sorts a line by tightness, from 0 (clearly shrunk) to 3 (stretched beyond its nominal stretch).
// Run charges extra when neighbours differ by more than one class.
int FitnessOf(double R) {
    if (R < -0.5) return 0;
    if (R <= 0.5) return 1;
    if (R <= 1) return 2;
    return 3;
}

// First item of the line that follows a break. Spaces after the break are skipped so that the new
// line does not begin with them, but a forced break stops the skipping, or it would be lost. With
// box, glue, box and a break at 1 the result is 2.
size_t FirstAfter(const std::vector<TBreakItem>& Items, size_t Break) {
    size_t K = Break;
    if (K == 0) return 0;
    ++K;
    while (K < Items.size() && Items[K].Kind != TBreakItem::bkBox &&
           !(Items[K].Kind == TBreakItem::bkPenalty && Items[K].Penalty <= -InfinitePenalty))
        ++K;
    return K;
}

// Follows the Previous links from the last break to the start, which yields the lines backwards,
// and reverses them at the end. Prefix must be the sums Run built over the same Items.
std::vector<TBreakLine> Trace(const std::vector<TBreakItem>& Items,
                              const std::shared_ptr<TNode>& Best,
                              const std::vector<TSums>& Prefix) {
    std::vector<TBreakLine> Lines;
    for (auto N = Best; N && N->Previous; N = N->Previous) {
        TBreakLine L;
        L.Start = N->Previous->Position == 0 && N->Previous->Line == 0
                      ? 0
                      : FirstAfter(Items, N->Previous->Position);
        L.End = N->Position;
        L.Ratio = N->Ratio;
        const TBreakItem& B = Items[N->Position];
        L.Hyphenated = B.Kind == TBreakItem::bkPenalty && B.Flagged && B.Penalty > -InfinitePenalty;
        // Prefix[End] stops short of the break item, so glue at the break adds nothing, while a
        // penalty's width (the hyphen) is added by hand.
        L.Natural = int32_t(Prefix[L.End].Width - Prefix[L.Start].Width +
                            (B.Kind == TBreakItem::bkPenalty ? B.Width : 0));
        Lines.push_back(L);
    }
    std::reverse(Lines.begin(), Lines.end());
    return Lines;
}

// Moves through the legal breaks in order, keeping a list of active nodes from which a line can
// still start, and joins each to the current break when the line between fits Tolerance. Ok is
// false when no chain of lines reaches a forced break at the very end of Items; the result is then
// empty.
std::vector<TBreakLine> Run(const std::vector<TBreakItem>& Items, const TLineWidths& Widths,
                            const TBreakParams& P, double Tolerance, bool& Ok) {
    // Prefix sums of widths, stretch and shrink up to (not including) I.
    std::vector<TSums> Prefix(Items.size() + 1);
    for (size_t I = 0; I < Items.size(); ++I) {
        Prefix[I + 1] = Prefix[I];
        // A penalty's width is left out of the sums because it shows only where a line really ends
        // at it.
        if (Items[I].Kind != TBreakItem::bkPenalty) Prefix[I + 1].Width += Items[I].Width;
        if (Items[I].Kind == TBreakItem::bkGlue) {
            Prefix[I + 1].Stretch += Items[I].Stretch;
            Prefix[I + 1].Shrink += Items[I].Shrink;
        }
    }
    std::vector<std::shared_ptr<TNode>> Active{std::make_shared<TNode>()};
    std::shared_ptr<TNode> Last;
    for (size_t I = 0; I < Items.size(); ++I) {
        if (!Breakable(Items, I)) continue;
        const TBreakItem& B = Items[I];
        const bool Forced = B.Kind == TBreakItem::bkPenalty && B.Penalty <= -InfinitePenalty;
        // One winner per fitness class is kept, not just the cheapest, since the class decides
        // whether the next line pays FitnessDemerits.
        std::shared_ptr<TNode> BestOf[4];
        std::vector<std::shared_ptr<TNode>> Keep;
        for (const auto& A : Active) {
            const size_t Start =
                A->Position == 0 && A->Line == 0 ? 0 : FirstAfter(Items, A->Position);
            const int64_t Width = Prefix[I].Width - Prefix[Start].Width +
                                  (B.Kind == TBreakItem::bkPenalty ? B.Width : 0);
            const int64_t Stretch = Prefix[I].Stretch - Prefix[Start].Stretch;
            const int64_t Shrink = Prefix[I].Shrink - Prefix[Start].Shrink;
            const int64_t Line = Widths(A->Line);
            // A natural width of 180 in a line of 200 with 10 of stretch gives R = 2; 206 with 12
            // of shrink gives -0.5. Without any glue to adjust, the huge values put the line
            // outside even the tolerance of the second run.
            double R;
            if (Width < Line)
                R = Stretch > 0 ? double(Line - Width) / double(Stretch) : 1e9;
            else if (Width > Line)
                R = Shrink > 0 ? -double(Width - Line) / double(Shrink) : -1e9;
            else
                R = 0;
            // A paragraph's last line is set at its natural spacing: it
            // may fall short but never shrink.
            if (Stretch >= FillStretch) R = Width <= Line ? std::min(R, 0.0) : -1e9;
            // A line too long even when fully shrunk ends the use of A, and a forced break does so
            // for each node, as no line may run across it. A line that is merely too loose leaves
            // A active: a later break may fill it.
            const bool Deactivate = R < -1 || Forced;
            if (!Deactivate) Keep.push_back(A);
            if (R < -1 || R > Tolerance) continue;
            // With LinePenalty 10, R = 0.5 gives a badness of 12.5 and demerits of 22.5 squared,
            // 506.25; R = 1 already gives 110 squared, 12100.
            const double Badness = 100 * std::pow(std::fabs(R), 3);
            double D = std::pow(P.LinePenalty + Badness, 2);
            // The penalty's square keeps its sign, so a negative penalty makes the break more
            // attractive. A forced break adds nothing, as there is no choice to weigh.
            if (B.Kind == TBreakItem::bkPenalty) {
                if (B.Penalty >= 0)
                    D += double(B.Penalty) * B.Penalty;
                else if (B.Penalty > -InfinitePenalty)
                    D -= double(B.Penalty) * B.Penalty;
            }
            const bool Hyph = B.Kind == TBreakItem::bkPenalty && B.Flagged;
            // For the start node this is merely item 0, not a break; the Position test below keeps
            // it from counting as a preceding hyphen.
            const TBreakItem& Prev = Items[A->Position];
            if (Hyph && A->Position > 0 && Prev.Kind == TBreakItem::bkPenalty && Prev.Flagged)
                D += P.FlaggedDemerits;
            const int Fit = FitnessOf(R);
            if (std::abs(Fit - A->Fitness) > 1) D += P.FitnessDemerits;
            D += A->Demerits;
            if (!BestOf[Fit] || D < BestOf[Fit]->Demerits) {
                auto N = std::make_shared<TNode>();
                N->Position = I;
                N->Line = A->Line + 1;
                N->Fitness = Fit;
                N->Demerits = D;
                N->Ratio = R;
                N->Previous = A;
                BestOf[Fit] = N;
            }
        }
        // New nodes join only after the loop over Active, so a line cannot begin at the break that
        // ends it.
        Active = std::move(Keep);
        for (auto& N : BestOf)
            if (N) Active.push_back(N);
        if (Forced) {
            for (auto& N : BestOf)
                if (N && (!Last || N->Demerits < Last->Demerits)) Last = N;
            if (!Last) break;
            // A forced break inside the paragraph restarts from its best node.
            Active.assign(1, Last);
            // Last survives only when the forced break is the final item. Items that go on after
            // it must reach another one, or the run fails.
            if (I + 1 < Items.size()) Last.reset();
        }
        if (Active.empty()) break;
    }
    Ok = Last != nullptr;
    if (!Ok) return {};
    return Trace(Items, Last, Prefix);
}

} // namespace

// Tries the normal tolerance, then a nearly unlimited one. If some line still cannot be set, for
// want of stretch or because a box is too wide, first fit takes over, which accepts a line that is
// too wide rather than give up.
std::vector<TBreakLine> BreakTotalFit(const std::vector<TBreakItem>& Items,
                                      const TLineWidths& Widths, const TBreakParams& Params) {
    bool Ok = false;
    auto Lines = Run(Items, Widths, Params, Params.Tolerance, Ok);
    if (Ok) return Lines;
    Lines = Run(Items, Widths, Params, 1e8, Ok);
    if (Ok) return Lines;
    return BreakFirstFit(Items, Widths);
}

std::vector<TBreakLine> BreakFirstFit(const std::vector<TBreakItem>& Items,
                                      const TLineWidths& Widths) {
    std::vector<TBreakLine> Lines;
    size_t Start = 0;
    while (Start < Items.size()) {
        const int64_t Line = Widths(Lines.size());
        int64_t Width = 0, Stretch = 0, Shrink = 0;
        size_t LastBreak = SIZE_MAX;
        TBreakLine Pending;
        bool Done = false;
        for (size_t I = Start; I < Items.size(); ++I) {
            const TBreakItem& It = Items[I];
            if (Breakable(Items, I)) {
                const int64_t W = Width + (It.Kind == TBreakItem::bkPenalty ? It.Width : 0);
                const bool Forced =
                    It.Kind == TBreakItem::bkPenalty && It.Penalty <= -InfinitePenalty;
                // Narrowest width the line can be set to; a line with fill is not shrunk.
                const int64_t Least = Stretch >= FillStretch ? W : W - Shrink;
                // The first legal break is taken even when the line is too wide, so that each pass
                // has a break to go on from. Later ones replace it while they fit.
                if (Least <= Line || LastBreak == SIZE_MAX) {
                    LastBreak = I;
                    Pending.Start = Start;
                    Pending.End = I;
                    Pending.Natural = int32_t(W);
                    Pending.Hyphenated = It.Kind == TBreakItem::bkPenalty && It.Flagged;
                    // Glue that cannot stretch or shrink gives 0 here, where Run would reject the
                    // line.
                    Pending.Ratio = W < Line
                                        ? (Stretch > 0 ? double(Line - W) / double(Stretch) : 0)
                                        : (Shrink > 0 ? -double(W - Line) / double(Shrink) : 0);
                    if (Stretch >= FillStretch) Pending.Ratio = 0;
                    if (Forced) {
                        Done = true;
                        break;
                    }
                } else {
                    break;
                }
            }
            if (It.Kind != TBreakItem::bkPenalty) Width += It.Width;
            if (It.Kind == TBreakItem::bkGlue) {
                Stretch += It.Stretch;
                Shrink += It.Shrink;
            }
        }
        if (LastBreak == SIZE_MAX) break;
        Lines.push_back(Pending);
        if (Done) break;
        Start = FirstAfter(Items, LastBreak);
    }
    return Lines;
}
