// Loading a book of 2,000 glyph pictures and 300 pages, against libbz2
// alone decompressing the same blocks into buffers of the right size (the
// floor: what any loader must spend). LoadVsBzip2 times both in each
// iteration and reports their ratio; the target is at most 1.15.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "reader/book/loading.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

constexpr int Glyphs = 2000;
constexpr int PageCount = 300;

struct TStream {
    std::vector<uint8_t> Data; // one bzip2 stream
    size_t Out;                // its decompressed size
};

struct TFixture {
    std::vector<uint8_t> Book;
    std::vector<TStream> LoadStreams; // image block, pictures, anchors, styles
    std::vector<TStream> PageStreams;
};

uint32_t Random(uint32_t& Seed) {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
}

// A glyph-like picture: white, with a grey-scale stroke shape.
TBookImage Glyph(uint32_t& Seed) {
    TBookImage G;
    G.Width = 6 + Random(Seed) % 9;
    G.Height = 18;
    G.Baseline = 14;
    G.Cells.assign(size_t(G.Width) * G.Height, 0x00FFFFFF);
    for (int Stroke = 0; Stroke < 3; ++Stroke) {
        const uint32_t X = Random(Seed) % G.Width, Y0 = 2 + Random(Seed) % 6,
                       Y1 = 10 + Random(Seed) % 6;
        for (uint32_t Y = Y0; Y <= Y1; ++Y)
            for (uint32_t Dx = 0; Dx < 2 && X + Dx < G.Width; ++Dx) {
                const uint32_t Grey = Dx ? 0x80 + Random(Seed) % 0x60 : Random(Seed) % 0x40;
                G.Cells[Y * G.Width + X + Dx] = Grey * 0x010101u;
            }
    }
    return G;
}

std::vector<uint8_t> StreamOf(const std::vector<uint8_t>& Block) {
    return std::vector<uint8_t>(Block.begin() + 4, Block.end());
}

const TFixture& Fixture() {
    static const TFixture F = [] {
        TFixture F;
        TBookWriter W;
        W.Title = "Benchmark";
        W.BookWidth = 1000;
        W.BookHeight = 700;
        W.LeftMargin = 40;
        W.RightMargin = 520;
        W.TopMargin = 40;
        W.BottomMargin = 40;
        W.FirstSpreadPage = 1;
        uint32_t Seed = 12345;
        for (int I = 0; I < Glyphs; ++I)
            W.AddImage(Glyph(Seed));
        for (int I = 0; I < 100; ++I)
            W.AddAnchor("anchor" + std::to_string(I), I * 3);
        for (int I = 0; I < 20; ++I) {
            TBookStyle S;
            S.FontName = "Face" + std::to_string(I);
            S.Size = 8 + I;
            S.Kind = 1;
            W.AddStyle(S);
        }
        for (int P = 0; P < PageCount; ++P) {
            TBookPage Page;
            for (int L = 0; L < 34; ++L) {
                TBookLine Line;
                Line.Height = 18;
                Line.Ascent = 14;
                Line.Descent = 4;
                Line.Align = 3;
                for (int I = 0; I < 40; ++I)
                    Line.Items.push_back({uint16_t(Random(Seed) % Glyphs), 2});
                Page.Lines.push_back(Line);
            }
            W.AddPage(Page);
        }
        F.Book = W.Build();

        const std::vector<uint8_t> Images = W.ImageBlockBytes();
        F.LoadStreams.push_back({StreamOf(CompressedBlock(Images)), Images.size()});
        for (size_t At = 4; At < Images.size();) {
            int32_t N, Wd, Ht;
            std::memcpy(&N, &Images[At + 5], 4);
            std::memcpy(&Wd, &Images[At + 9], 4);
            std::memcpy(&Ht, &Images[At + 13], 4);
            F.LoadStreams.push_back({std::vector<uint8_t>(Images.begin() + long(At) + 17,
                                                          Images.begin() + long(At) + 17 + N),
                                     size_t(Wd) * size_t(Ht) * 4});
            At += 17 + size_t(N);
        }
        const std::vector<uint8_t> Anchors = W.AnchorBlockBytes(), Styles = W.StyleBlockBytes();
        F.LoadStreams.push_back({StreamOf(CompressedBlock(Anchors)), Anchors.size()});
        F.LoadStreams.push_back({StreamOf(CompressedBlock(Styles)), Styles.size()});
        for (const TBookPage& Page : W.Pages()) {
            const std::vector<uint8_t> Bytes = TBookWriter::PageBytes(Page);
            F.PageStreams.push_back({StreamOf(CompressedBlock(Bytes)), Bytes.size()});
        }
        return F;
    }();
    return F;
}

void Load(bool WithPages) {
    const TFixture& F = Fixture();
    TBook Book;
    LoadBook(Book, std::make_unique<TPtrFile>(static_cast<const void*>(F.Book.data()),
                                              int32_t(F.Book.size())));
    if (WithPages)
        for (auto& Page : Book.Pages)
            LoadPageLines(*Page, *Book.Source);
    benchmark::DoNotOptimize(Book.Pages.data());
}

void Bzip2Alone(bool WithPages) {
    const TFixture& F = Fixture();
    std::vector<char> Out;
    auto One = [&](const TStream& S) {
        Out.resize(S.Out);
        unsigned Length = unsigned(S.Out);
        if (BZ2_bzBuffToBuffDecompress(
                Out.data(), &Length,
                const_cast<char*>(reinterpret_cast<const char*>(S.Data.data())),
                unsigned(S.Data.size()), 0, 0) != BZ_OK)
            throw std::runtime_error("bzip2 failed");
        benchmark::DoNotOptimize(Out.data());
    };
    for (const TStream& S : F.LoadStreams)
        One(S);
    if (WithPages)
        for (const TStream& S : F.PageStreams)
            One(S);
}

void BM_LoadBook(benchmark::State& State) {
    Fixture();
    for (auto _ : State)
        Load(State.range(0) != 0);
}
BENCHMARK(BM_LoadBook)->Arg(0)->Arg(1)->ArgName("pages")->Unit(benchmark::kMillisecond);

void BM_Bzip2Alone(benchmark::State& State) {
    Fixture();
    for (auto _ : State)
        Bzip2Alone(State.range(0) != 0);
}
BENCHMARK(BM_Bzip2Alone)->Arg(0)->Arg(1)->ArgName("pages")->Unit(benchmark::kMillisecond);

// Both in every iteration, so that both see the same machine state.
void BM_LoadVsBzip2(benchmark::State& State) {
    using Clock = std::chrono::steady_clock;
    Fixture();
    double LoadTime = 0, BzipTime = 0;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        Load(State.range(0) != 0);
        const auto T1 = Clock::now();
        Bzip2Alone(State.range(0) != 0);
        const auto T2 = Clock::now();
        LoadTime += std::chrono::duration<double>(T1 - T0).count();
        BzipTime += std::chrono::duration<double>(T2 - T1).count();
    }
    State.counters["load_ms"] = 1000 * LoadTime / double(State.iterations());
    State.counters["bzip2_ms"] = 1000 * BzipTime / double(State.iterations());
    State.counters["ratio"] = LoadTime / BzipTime;
}
BENCHMARK(BM_LoadVsBzip2)->Arg(0)->Arg(1)->ArgName("pages")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
