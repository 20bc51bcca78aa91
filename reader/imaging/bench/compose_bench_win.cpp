// Composing a dense two-column spread (about 4,000 character items, three
// text styles, justified lines, a few links) into a GDI surface, the way
// the reader window composes a page: background copy, link map cleared,
// one DrawPage per column. Reports milliseconds per compose, with the item
// widths already cached (a repaint) and freshly measured (a page just
// loaded), each also as a multiple of one full-surface CopyTo in the same
// run. A win32 program; run it under wine:
//
//   wine build/<dir>/reader/imaging/compose_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/imaging/surfaces.h"

namespace {

constexpr int32_t SurfaceWidth = 800, SurfaceHeight = 600;
constexpr int32_t ColumnWidth = 360, LineHeight = 16, Lines = 36;

double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(freq.QuadPart);
}

TStyle Text(uint8_t Bits, int32_t Colour, const std::string& Link) {
    TStyle s;
    s.Kind = skChar;
    SetFontName(s.Font, "Arial");
    s.Font.Size = 9;
    s.Font.StyleBits = Bits;
    s.Font.Colour = Colour;
    s.LinkText = Link;
    return s;
}

// One column of justified lines of words, filled to the column width.
std::unique_ptr<TPage> Column(uint16_t Body, uint16_t Italic, uint16_t Link, unsigned Seed,
                              size_t& Items) {
    static const char* words[] = {"the",   "reader", "page",   "of",       "book",   "line",
                                  "and",   "a",      "spread", "column",   "letter", "in",
                                  "which", "to",     "glyph",  "pictures", "each",   "word"};
    auto page = std::make_unique<TPage>();
    unsigned r = Seed;
    for (int l = 0; l < Lines; ++l) {
        auto line = std::make_unique<TLine>(laJustify);
        line->Height = LineHeight;
        line->Ascent = 12;
        line->Descent = 4;
        int32_t width = 0;
        for (int w = 0;; ++w) {
            r = r * 1103515245u + 12345u;
            const std::string word = words[(r >> 16) % (sizeof words / sizeof *words)];
            const uint16_t style = (w % 13 == 12) ? Link : (w % 7 == 6) ? Italic : Body;
            std::vector<TViewItem> add;
            for (char c : word)
                add.emplace_back(uint8_t(c), style);
            add.emplace_back(' ', Body);
            int32_t extra = 0;
            for (TViewItem& it : add)
                extra += it.ItemWidth();
            if (width + extra > ColumnWidth) break;
            width += extra;
            line->Items.insert(line->Items.end(), add.begin(), add.end());
        }
        Items += line->Items.size();
        page->Lines.push_back(std::move(line));
    }
    return page;
}

void ForgetWidths(TPage& Page) {
    for (auto& line : Page.Lines)
        for (TViewItem& item : line->Items)
            item.Width = -1;
}

} // namespace

int main() {
    InitStyles();
    TSurface surface(SurfaceWidth, SurfaceHeight);
    TXif background(SurfaceWidth, SurfaceHeight, false);
    background.Clear(0x00F4F0E8);
    T2D map(SurfaceWidth, SurfaceHeight);
    surface.LinkMap = &map;
    surface.GlyphBlend = 128;
    PageSurface = &surface;
    const uint16_t body = uint16_t(AddStyle(Text(0, 0x00202020, "")));
    const uint16_t italic = uint16_t(AddStyle(Text(fbItalic, 0x00202020, "")));
    const uint16_t link = uint16_t(AddStyle(Text(fbUnderline, 0x00C04000, "#there")));
    size_t items = 0;
    auto left = Column(body, italic, link, 1, items);
    auto right = Column(body, italic, link, 2, items);

    auto compose = [&] {
        background.CopyTo(surface, 0, 0);
        map.Clear();
        DrawPage(25, 20, *left, ColumnWidth, 0);
        DrawPage(415, 20, *right, ColumnWidth, 0);
        surface.FlushText();
    };
    auto time = [](int Reps, auto&& Body) {
        std::vector<double> runs;
        for (int i = 0; i < Reps; ++i) {
            const double t0 = Now();
            Body();
            runs.push_back(Now() - t0);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2]; // median
    };
    compose(); // fonts, caches, first touch of every page of memory

    const double copy = time(200, [&] { background.CopyTo(surface, 0, 0); });
    const double warm = time(50, compose);
    const double cold = time(50, [&] {
        ForgetWidths(*left);
        ForgetWidths(*right);
        compose();
    });
    std::printf("spread %dx%d, %zu character items, median of runs\n", SurfaceWidth, SurfaceHeight,
                items);
    std::printf("full-surface CopyTo: %.4f ms\n", copy);
    std::printf("compose, widths cached:   %.3f ms = %.0f x CopyTo\n", warm, warm / copy);
    std::printf("compose, widths measured: %.3f ms = %.0f x CopyTo\n", cold, cold / copy);
    PageSurface = nullptr;
    return 0;
}
