// pagorix-pack benchmarks.
//
//  Quality/{TotalFit,FirstFit}: the licence texts of /usr/share/common-licenses
//    set as justified paragraphs in the default page with the same fonts
//    and hyphenation, broken by total fit and by first fit. Counters: the
//    largest and the 95th-percentile inter-word space of justified lines
//    as a multiple of the normal space, lines stretched past 1.5 times,
//    runs of two or more hyphenated lines, overfull lines.
//  Typeset300: a book of about 100,000 words (those texts, repeated) with
//    50 pictures, Markdown to the compressed resource; Arg 0/1: the
//    compression on one thread or one per core; Arg 2: the pictures are
//    the sample book's drawings and photograph read from their files
//    (decoding included), else made-up 640 x 400 patterns, which bzip2's
//    block sort handles at its slowest.
//  RenderSpread: one spread of that book composed by the reader's code.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/pagorix-pack/bookout.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/pictures.h"
#include "tools/pagorix-pack/render.h"
#include "tools/pagorix-pack/typeset.h"

namespace {

const char* const Licences[] = {"GPL-3",   "GFDL-1.3", "Apache-2.0",
                                "MPL-2.0", "LGPL-2.1", "Artistic"};

// A licence text as Markdown: its paragraphs (blank-line separated) as
// plain paragraphs, markup characters kept out of the way.
std::string LicenceMarkdown(const std::string& Name) {
    std::ifstream In("/usr/share/common-licenses/" + Name);
    std::string Line, Para, Out = "# " + Name + "\n\n";
    auto Flush = [&] {
        if (Para.empty()) return;
        std::string Clean;
        for (char C : Para)
            Clean += (C == '*' || C == '_' || C == '#' || C == '`' || C == '<' || C == '[' ||
                      C == '|' || C == '>' || C == '\\')
                         ? ' '
                         : C;
        Out += Clean + "\n\n";
        Para.clear();
    };
    while (std::getline(In, Line)) {
        const size_t F = Line.find_first_not_of(" \t");
        if (F == std::string::npos) {
            Flush();
            continue;
        }
        // A rule under a title ("====") ends the title's paragraph.
        if (Line.find_first_not_of("=-*_ \t") == std::string::npos) {
            Flush();
            continue;
        }
        Para += (Para.empty() ? "" : " ") + Line.substr(F);
    }
    Flush();
    return Out;
}

struct TStats {
    double Max = 0, P95 = 0;
    size_t Lines = 0, Loose = 0, HyphenRuns = 0, Overfull = 0;
};

TStats Measure(const TSetBook& B, TFontProvider& Fonts) {
    std::vector<double> Ratios;
    TStats S;
    bool PrevHyphen = false;
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines) {
            if (L.LeftIndent + L.Width() + L.RightIndent > B.ColumnWidth) ++S.Overfull;
            if (L.Para < 0) continue;
            const bool Hyphen = !L.Items.empty() && L.Items.back().Kind == TSetItem::ikGlyph &&
                                L.Items.back().Char == '-';
            if (Hyphen && PrevHyphen) ++S.HyphenRuns;
            PrevHyphen = Hyphen;
            if (!L.Justified) continue;
            ++S.Lines;
            double Worst = 0;
            for (const TSetItem& I : L.Items)
                if (I.Kind == TSetItem::ikSpace) {
                    const double Normal = Fonts.Metrics(B.Styles[I.Style].Font).Advance(' ');
                    const double R = I.Width / Normal;
                    Ratios.push_back(R);
                    Worst = std::max(Worst, R);
                }
            if (Worst > 1.5) ++S.Loose;
        }
    std::sort(Ratios.begin(), Ratios.end());
    if (!Ratios.empty()) {
        S.Max = Ratios.back();
        S.P95 = Ratios[size_t(double(Ratios.size() - 1) * 0.95)];
    }
    return S;
}

struct TWorld {
    TFontLibrary Library;
    TLibraryFonts Fonts{Library};
    THyphenator Hyphens{"en-us"};
};

TWorld& World() {
    static TWorld W;
    return W;
}

void Quality(benchmark::State& State, bool FirstFit) {
    TTypesetInput In;
    for (const char* L : Licences)
        In.Chapters.push_back(ParseMarkdown(LicenceMarkdown(L), L));
    In.Fonts = &World().Fonts;
    In.Hyphens = &World().Hyphens;
    In.FirstFit = FirstFit;
    In.Settings.DropCaps = false;
    In.Pictures = [](const std::string&) { return TPicture{}; };
    TSetBook B;
    for (auto _ : State)
        B = Typeset(In);
    const TStats S = Measure(B, World().Fonts);
    State.counters["max_space"] = S.Max;
    State.counters["p95_space"] = S.P95;
    State.counters["lines"] = double(S.Lines);
    State.counters["over_1.5"] = double(S.Loose);
    State.counters["hyphen_runs"] = double(S.HyphenRuns);
    State.counters["overfull"] = double(S.Overfull);
}

std::string LongBook(int& Pictures) {
    std::string M = "---\ntitle: Long\n---\n";
    std::string Body;
    for (const char* L : Licences)
        Body += LicenceMarkdown(L);
    // About 100,000 words: the texts again and again, a picture every
    // 2,000 words.
    size_t Words = 0;
    Pictures = 0;
    for (int Round = 0; Words < 100000; ++Round) {
        std::istringstream In(Body);
        std::string Line;
        while (std::getline(In, Line) && Words < 100000) {
            if (Line.rfind("# ", 0) == 0)
                Line = "# Part " + std::to_string(Round) + " " + Line.substr(2);
            M += Line + "\n";
            const size_t Before = Words;
            Words += size_t(std::count(Line.begin(), Line.end(), ' ')) + (Line.empty() ? 0 : 1);
            if (Before / 2000 != Words / 2000 && Pictures < 50) {
                M += "\n![A picture](p" + std::to_string(Pictures++) + ".png)\n\n";
            }
        }
    }
    return M;
}

TPicture Photo(int Seed) {
    TPicture P;
    P.Width = 640;
    P.Height = 400;
    P.Cells.resize(size_t(P.Width) * size_t(P.Height));
    for (int Y = 0; Y < P.Height; ++Y)
        for (int X = 0; X < P.Width; ++X)
            P.Cells[size_t(Y) * size_t(P.Width) + size_t(X)] =
                uint32_t((X + Seed * 31) & 0xFF) << 16 | uint32_t((Y * 2) & 0xFF) << 8 |
                uint32_t((X ^ Y) & 0xFF);
    return P;
}

std::vector<uint8_t>& LongResource() {
    static std::vector<uint8_t> R;
    return R;
}

// The sample book's pictures, read and decoded on each use; Bytes counts
// their file sizes.
TPicture SamplePicture(int Index, size_t& Bytes) {
    static const char* const Names[] = {"landscape.jpg", "anatomy.png",  "breaking.png",
                                        "controls.png",  "workflow.png", "cover.png"};
    const std::string Path = std::string(EBOOK_BENCH_PICTURES "/") + Names[Index % 6];
    Bytes += size_t(std::filesystem::file_size(Path));
    return LoadPicture(Path, 0xFFFFFF);
}

// Args: threads for the compression (1: one core; 0: one per core);
// pictures (0: made-up patterns; 1: the sample book's files).
void Typeset300(benchmark::State& State) {
    int Pictures = 0;
    const std::string Text = LongBook(Pictures);
    TSetBook Book;
    std::vector<uint8_t> Resource;
    size_t PictureBytes = 0;
    for (auto _ : State) {
        TTypesetInput In;
        In.Chapters.push_back(ParseMarkdown(Text, "long.md"));
        In.Fonts = &World().Fonts;
        In.Hyphens = &World().Hyphens;
        PictureBytes = 0;
        if (State.range(1) == 1)
            In.Pictures = [&PictureBytes](const std::string& Path) {
                return SamplePicture(int(std::hash<std::string>()(Path) % 6), PictureBytes);
            };
        else
            In.Pictures = [](const std::string& Path) { return Photo(int(Path.size())); };
        Book = Typeset(In);
        Resource = WriteBook(Book, World().Library, nullptr, unsigned(State.range(0))).Build();
    }
    LongResource() = Resource;
    State.counters["pages"] = double(Book.Pages.size());
    State.counters["pages_per_s"] = benchmark::Counter(
        double(Book.Pages.size()), benchmark::Counter::kIsIterationInvariantRate);
    State.counters["pictures"] = Pictures;
    State.counters["input_bytes"] = double(
        Text.size() + (State.range(1) == 1 ? PictureBytes : size_t(Pictures) * 640 * 400 * 3));
    State.counters["book_bytes"] = double(Resource.size());
}

// Typesetting alone (no glyph pictures, no compression), for the share.
void LayoutOnly300(benchmark::State& State) {
    int Pictures = 0;
    const std::string Text = LongBook(Pictures);
    for (auto _ : State) {
        TTypesetInput In;
        In.Chapters.push_back(ParseMarkdown(Text, "long.md"));
        In.Fonts = &World().Fonts;
        In.Hyphens = &World().Hyphens;
        In.Pictures = [](const std::string& Path) { return Photo(int(Path.size())); };
        benchmark::DoNotOptimize(Typeset(In));
    }
}

// render of a spread: the whole command's work (the reader's loader reads
// the book, then one spread is composed). Arg 0: the sample book; 1: the
// long book of Typeset300.
void RenderSpread(benchmark::State& State) {
    std::vector<uint8_t> Book;
    if (State.range(0) == 0) {
        std::ifstream In(EBOOK_BENCH_SAMPLE, std::ios::binary);
        Book.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    } else {
        Book = LongResource();
    }
    if (Book.empty()) {
        State.SkipWithError("no book (build the sample; run Typeset300 first)");
        return;
    }
    for (auto _ : State)
        benchmark::DoNotOptimize(RenderPage(Book, 11, World().Library));
    State.counters["book_bytes"] = double(Book.size());
}

} // namespace

BENCHMARK_CAPTURE(Quality, TotalFit, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Quality, FirstFit, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LayoutOnly300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Typeset300)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(RenderSpread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
