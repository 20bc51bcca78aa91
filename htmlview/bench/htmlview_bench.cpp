// Parse and layout speed of the engine on era-typical pages, measured
// through the test host (so the figures are the engine's own, without a
// font system).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

#include "htmlview/bench/pages.h"
#include "htmlview/docview.h"
#include "htmlview/testhost.h"

namespace {

void ParseAndLayout(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost host;
    for (auto _ : state) {
        THtDocument doc = BuildDocument(page, {});
        THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
        THtDisplayList list = LayoutDocument(
            doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, 640);
        benchmark::DoNotOptimize(list.Height);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(ParseAndLayout)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

// The three parts of ParseAndLayout on their own; each iteration also frees
// what it made.
void Parse(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        THtDocument doc = BuildDocument(page, {});
        benchmark::DoNotOptimize(doc.Body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(Parse)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

void Styles(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtDocument doc = BuildDocument(page, {});
    for (auto _ : state) {
        THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
        benchmark::DoNotOptimize(styles.Styles.data());
    }
}
BENCHMARK(Styles)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

void Layout(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost host;
    THtDocument doc = BuildDocument(page, {});
    THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
    for (auto _ : state) {
        THtDisplayList list = LayoutDocument(
            doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, 640);
        benchmark::DoNotOptimize(list.Height);
    }
}
BENCHMARK(Layout)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

void RelayoutOnResize(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost host;
    THtDocument doc = BuildDocument(page, {});
    THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
    int width = 500;
    for (auto _ : state) {
        width = width == 500 ? 640 : 500;
        THtDisplayList list = LayoutDocument(
            doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, width);
        benchmark::DoNotOptimize(list.Height);
    }
}
BENCHMARK(RelayoutOnResize)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

void PaintScreen(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost host(640, 480);
    THtDocumentView view;
    view.Resize(640, 480);
    view.SetHost(&host);
    view.Load(page, THtViewSettings());
    for (auto _ : state) {
        host.Texts.clear();
        view.Paint();
    }
}
BENCHMARK(PaintScreen)->Arg(20 << 10)->Arg(500 << 10)->Unit(benchmark::kMillisecond);

// Hostile pages from 1 MB to 8 MB, whose time per byte ("per_byte")
// should stay about the same at every size: a style sheet that names
// families by the hundred thousand, font tags with long lists of faces,
// one line of words that does not break, a word of the whole page, many
// rules over deeply nested blocks. The whole load, as the control does it.
std::string HostilePage(int kind, size_t bytes) {
    std::string p;
    auto until = [&](const std::string& piece) {
        while (p.size() < bytes)
            p += piece;
    };
    switch (kind) {
    case 0: { // a family list in a style sheet
        p = "<style>p{font-family:";
        for (int i = 0; p.size() < bytes; ++i)
            p += "Face" + std::to_string(i) + ", ";
        p += "serif}</style><p>text";
        break;
    }
    case 1: { // font tags, each with a list of faces
        for (int i = 0; p.size() < bytes;) {
            p += "<font face=\"";
            for (int k = 0; k < 40; ++k)
                p += "Face" + std::to_string(i++) + ",";
            p += "\">words in it</font> ";
        }
        break;
    }
    case 2:
        p = "<nobr>";
        until("word ");
        break;
    case 3:
        p = "<p>";
        p.append(bytes, 'x');
        break;
    case 4: {
        p = "<style>";
        for (int i = 0; i < 200; ++i)
            p += "q" + std::to_string(i) + " p{color:red} ";
        p += "</style>";
        for (int i = 0; i < 190; ++i)
            p += "<div>";
        until("<p>a");
        break;
    }
    default:
        break;
    }
    return p;
}

void PerByte(benchmark::State& state, size_t bytes) {
    double all = static_cast<double>(bytes) * static_cast<double>(state.iterations());
    state.counters["per_byte"] =
        benchmark::Counter(all, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void HostileLoad(benchmark::State& state) {
    std::string page =
        HostilePage(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    THtTestHost host(640, 480);
    THtDocumentView view;
    view.Resize(640, 480);
    view.SetHost(&host);
    for (auto _ : state) {
        view.Load(page, THtViewSettings());
        benchmark::DoNotOptimize(view.DocumentHeight());
    }
    PerByte(state, page.size());
}
BENCHMARK(HostileLoad)
    ->ArgNames({"kind", "bytes"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1 << 20, 2 << 20, 4 << 20, 8 << 20}})
    ->Unit(benchmark::kMillisecond);

// Printing an era page: the layout at the paper's width, the page breaks
// and every page painted, from 1 MB to 16 MB.
void PrintAllPages(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost screen(640, 480);
    THtDocumentView view;
    view.Resize(640, 480);
    view.SetHost(&screen);
    view.Load(page, THtViewSettings());
    constexpr int kWidth = 700, kHeight = 1000;
    size_t pages = 0;
    for (auto _ : state) {
        THtTestHost paper(kWidth, 1); // measured and drawn on, one row kept
        THtDisplayList list = view.LayoutFor(paper, kWidth);
        std::vector<int> tops = THtDocumentView::PageBreaks(list, kHeight);
        THtItemIndex index(list);
        for (size_t k = 0; k < tops.size(); ++k) {
            int bottom = k + 1 < tops.size() ? tops[k + 1] : list.Height;
            paper.Texts.clear();
            PaintDisplayList(paper, list, THtPaintState(), {0, tops[k], kWidth, bottom}, 0,
                             -tops[k], &index);
        }
        pages = tops.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
    PerByte(state, page.size());
}
BENCHMARK(PrintAllPages)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond);

// A click in a word of the whole page: where in it the point falls,
// measured by a host that adds up the advances of the text as a device
// does (the test host's own widths take no time).
class TSummingHost : public THtTestHost {
  public:
    using THtTestHost::THtTestHost;
    int TextWidth(int font, std::string_view text) override {
        int w = 0;
        for (char c : text)
            w += THtTestHost::TextWidth(font, std::string_view(&c, 1));
        return w;
    }
};

void PointInALongWord(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0));
    TSummingHost host(640, 480);
    THtDocumentView view;
    view.Resize(640, 480);
    view.SetHost(&host);
    view.Load("<p>" + std::string(bytes, 'x'), THtViewSettings());
    int x = 0;
    for (auto _ : state) {
        x = (x + 7919) % static_cast<int>(bytes * 8); // the test host: 8 pixels a byte
        benchmark::DoNotOptimize(view.TextPosAt(8 + x, 12));
    }
    PerByte(state, bytes);
}
BENCHMARK(PointInALongWord)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond);

// Memory a loaded document holds (tree, styles, display list), from the C
// library's count of bytes in use: "held" and held bytes per page byte,
// which should stay about the same from small pages to large ones.
void MemoryHeld(benchmark::State& state) {
    std::string page = MakeEraPage(static_cast<size_t>(state.range(0)));
    THtTestHost host(640, 480);
    double held = 0;
    for (auto _ : state) {
        auto inUse = [] {
            struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd; // small blocks and mapped ones
        };
        size_t before = inUse();
        {
            THtDocumentView view;
            view.Resize(640, 480);
            view.SetHost(&host);
            view.Load(page, THtViewSettings());
            held = static_cast<double>(inUse() - before);
        }
    }
    state.counters["held"] = held;
    state.counters["per_page_byte"] = held / static_cast<double>(page.size());
}
BENCHMARK(MemoryHeld)
    ->Arg(20 << 10)
    ->Arg(500 << 10)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// --write-pages=DIR writes the benchmark's pages (page20k.htm, page500k.htm)
// for timing other browsers on the same input, and exits.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--write-pages=", 0) == 0) {
            std::string dir = a.substr(14);
            for (auto [size, name] : {std::pair<size_t, const char*>{20 << 10, "page20k.htm"},
                                      {500 << 10, "page500k.htm"}}) {
                std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
                if (!f) return 1;
                std::string page = MakeEraPage(size);
                std::fwrite(page.data(), 1, page.size(), f);
                std::fclose(f);
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
