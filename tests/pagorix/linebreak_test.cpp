// Paragraph breaking: total fit against first fit on the same items, in
// tables of small paragraphs whose best breaks can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/pagorix-pack/linebreak.h"

namespace {

// Words of the given widths, spaces of width 4 (stretch 2, shrink 1),
// optional hyphenation points inside words (a width list per word).
std::vector<TBreakItem> Paragraph(const std::vector<std::vector<int32_t>>& Words,
                                  int32_t Space = 4) {
    std::vector<TBreakItem> Items;
    for (size_t W = 0; W < Words.size(); ++W) {
        if (W > 0) {
            TBreakItem G;
            G.Kind = TBreakItem::bkGlue;
            G.Width = Space;
            G.Stretch = Space / 2;
            G.Shrink = Space / 4;
            Items.push_back(G);
        }
        for (size_t P = 0; P < Words[W].size(); ++P) {
            if (P > 0) {
                TBreakItem H;
                H.Kind = TBreakItem::bkPenalty;
                H.Width = 3;
                H.Penalty = 50;
                H.Flagged = true;
                Items.push_back(H);
            }
            TBreakItem B;
            B.Width = Words[W][P];
            Items.push_back(B);
        }
    }
    TBreakItem Fill;
    Fill.Kind = TBreakItem::bkGlue;
    Fill.Stretch = FillStretch;
    Items.push_back(Fill);
    TBreakItem End;
    End.Kind = TBreakItem::bkPenalty;
    End.Penalty = -InfinitePenalty;
    Items.push_back(End);
    return Items;
}

int32_t Natural(const std::vector<TBreakItem>& Items, const TBreakLine& L) {
    int32_t W = 0;
    for (size_t K = L.Start; K < L.End; ++K)
        if (Items[K].Kind != TBreakItem::bkPenalty) W += Items[K].Width;
    if (Items[L.End].Kind == TBreakItem::bkPenalty) W += Items[L.End].Width;
    return W;
}

int32_t ShrinkOf(const std::vector<TBreakItem>& Items, const TBreakLine& L) {
    int32_t S = 0;
    for (size_t K = L.Start; K < L.End; ++K)
        if (Items[K].Kind == TBreakItem::bkGlue) S += Items[K].Shrink;
    return S;
}

double WorstInnerRatio(const std::vector<TBreakLine>& Lines) {
    double Worst = 0;
    for (size_t I = 0; I + 1 < Lines.size(); ++I)
        Worst = std::max(Worst, std::fabs(Lines[I].Ratio));
    return Worst;
}

} // namespace

// Total fit minimises the demerits of the whole paragraph: on every
// paragraph whose first-fit lines are all within the tolerance, its sum is
// no greater, and on many it is smaller.
TEST(LineBreak, TotalFitNeverLosesToFirstFit) {
    auto Demerits = [](const std::vector<TBreakLine>& Lines) {
        double D = 0;
        for (size_t I = 0; I + 1 < Lines.size(); ++I)
            D += std::pow(10 + 100 * std::pow(std::fabs(Lines[I].Ratio), 3), 2);
        return D;
    };
    std::mt19937 Rng(11);
    int Better = 0, Compared = 0;
    for (int Round = 0; Round < 300; ++Round) {
        std::vector<std::vector<int32_t>> Words;
        const int N = 10 + int(Rng() % 40);
        Words.reserve(size_t(N));
        for (int I = 0; I < N; ++I)
            Words.push_back({int32_t(8 + Rng() % 40)});
        const auto Items = Paragraph(Words, 8);
        auto Width = [](size_t) { return 160; };
        const auto First = BreakFirstFit(Items, Width);
        const auto Total = BreakTotalFit(Items, Width);
        if (WorstInnerRatio(First) > TBreakParams{}.Tolerance) continue;
        ++Compared;
        EXPECT_LE(Demerits(Total), Demerits(First) + 1e-6) << "round " << Round;
        if (Demerits(Total) < Demerits(First) - 1) ++Better;
    }
    EXPECT_GT(Compared, 100);
    EXPECT_GT(Better, Compared / 10);
}

TEST(LineBreak, TableOfCases) {
    struct TCase {
        const char* Name;
        std::vector<std::vector<int32_t>> Words;
        int32_t Width;
        size_t Lines;
        bool HyphenatedFirst;
    };
    const TCase Cases[] = {
        {"one short word", {{10}}, 100, 1, false},
        {"fits in one line", {{20}, {20}, {20}}, 100, 1, false},
        {"two lines", {{40}, {40}, {40}}, 100, 2, false},
        // "60" alone cannot stretch and "60 30-30" is too wide: only the
        // hyphen gives a first line.
        {"hyphen makes a line", {{60}, {30, 30}, {20}}, 100, 2, true},
        {"a word as wide as the line", {{100}, {10}}, 100, 2, false},
    };
    for (const TCase& C : Cases) {
        const auto Items = Paragraph(C.Words);
        const auto Lines = BreakTotalFit(Items, [&](size_t) { return C.Width; });
        ASSERT_EQ(Lines.size(), C.Lines) << C.Name;
        EXPECT_EQ(Lines[0].Hyphenated, C.HyphenatedFirst) << C.Name;
        for (const TBreakLine& L : Lines)
            EXPECT_LE(Natural(Items, L) - ShrinkOf(Items, L), C.Width) << C.Name;
        EXPECT_EQ(Lines.back().End, Items.size() - 1) << C.Name;
    }
}

TEST(LineBreak, ConsecutiveHyphensAreAvoidedWhenThereIsAChoice) {
    // Every word can break; the cheapest solution alternates.
    std::vector<std::vector<int32_t>> Words;
    Words.reserve(12);
    for (int I = 0; I < 12; ++I)
        Words.push_back({14, 14});
    const auto Items = Paragraph(Words);
    const auto Lines = BreakTotalFit(Items, [](size_t) { return 90; });
    for (size_t I = 1; I < Lines.size(); ++I)
        EXPECT_FALSE(Lines[I - 1].Hyphenated && Lines[I].Hyphenated)
            << "lines " << I - 1 << ", " << I;
}

TEST(LineBreak, LineWidthsMayDifferPerLine) {
    // The first two lines are narrower (a drop capital beside them).
    const auto Items = Paragraph({{30}, {30}, {30}, {30}, {30}, {30}, {30}, {30}});
    auto Width = [](size_t N) { return N < 2 ? 70 : 100; };
    const auto Lines = BreakTotalFit(Items, Width);
    for (size_t N = 0; N < Lines.size(); ++N)
        EXPECT_LE(Natural(Items, Lines[N]) - ShrinkOf(Items, Lines[N]), Width(N)) << N;
    EXPECT_EQ(Lines[0].End, 3u); // two words of 30 with a space
}

TEST(LineBreak, NeverOverfullOnRandomParagraphs) {
    std::mt19937 Rng(7);
    for (int Round = 0; Round < 200; ++Round) {
        std::vector<std::vector<int32_t>> Words;
        const int N = 1 + int(Rng() % 60);
        for (int I = 0; I < N; ++I) {
            std::vector<int32_t> W{int32_t(3 + Rng() % 30)};
            if (Rng() % 3 == 0) W.push_back(int32_t(3 + Rng() % 20));
            Words.push_back(W);
        }
        const auto Items = Paragraph(Words);
        const int32_t Width = int32_t(60 + Rng() % 100);
        for (const auto& Lines : {BreakTotalFit(Items, [&](size_t) { return Width; }),
                                  BreakFirstFit(Items, [&](size_t) { return Width; })}) {
            ASSERT_FALSE(Lines.empty());
            for (const TBreakLine& L : Lines)
                ASSERT_LE(Natural(Items, L) - ShrinkOf(Items, L), Width) << "round " << Round;
            // Lines follow one another and cover the paragraph.
            for (size_t I = 1; I < Lines.size(); ++I)
                ASSERT_GT(Lines[I].Start, Lines[I - 1].End);
            ASSERT_EQ(Lines.back().End, Items.size() - 1);
        }
    }
}
