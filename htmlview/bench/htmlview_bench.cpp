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
        THtDisplayList list = LayoutDocument(doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, 640);
        benchmark::DoNotOptimize(list.Height);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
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
        THtDisplayList list = LayoutDocument(doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, 640);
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
        THtDisplayList list = LayoutDocument(doc, styles, host, [](const std::string&) { return THtPictureInfo(); }, width);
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
            return m.uordblks + m.hblkhd;  // small blocks and mapped ones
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
BENCHMARK(MemoryHeld)->Arg(20 << 10)->Arg(500 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// --write-pages=DIR writes the benchmark's pages (page20k.htm, page500k.htm)
// for timing other browsers on the same input, and exits.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--write-pages=", 0) == 0) {
            std::string dir = a.substr(14);
            for (auto [size, name] : {std::pair<size_t, const char*>{20 << 10, "page20k.htm"}, {500 << 10, "page500k.htm"}}) {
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
