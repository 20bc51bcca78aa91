// Loading a book against libbz2 alone decompressing the same blocks into
// buffers of the right size (the floor: what any loader must spend).
// LoadVsBzip2: a book of 2,000 glyph pictures and 300 pages; the target is
// at most 1.15. PagesVsBzip2: every page of a text book of 1,000 and 3,000
// pages (about 1,300 characters each), read as the reader reads them; the
// target is at most 1.10. Both time loader and libbz2 in each iteration
// and report their ratio.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/book/loading.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

// Picture numbers are drawn modulo Glyphs and cast to uint16_t, so a value above 65,536 would make
// the numbers wrap.
constexpr int Glyphs = 2000;
constexpr int PageCount = 300;

struct TStream {
    std::vector<uint8_t> Data; // one bzip2 stream
    // Becomes the capacity of the output buffer. If it is too small, libbz2 returns an error
    // instead of BZ_OK and the run ends in an exception.
    size_t Out;                // its decompressed size
};

// The page streams are kept apart from the load streams so that Bzip2Alone can match Load both
// with and without pages.
struct TFixture {
    std::vector<uint8_t> Book;
    std::vector<TStream> LoadStreams; // image block, pictures, anchors, styles
    std::vector<TStream> PageStreams;
};

// A linear congruential generator modulo 2^32. The low bits of such a generator repeat after short
// periods and callers take small remainders, so the lowest eight are dropped, leaving 0 to 2^24 -
// 1. The caller holds the state, so a fixed seed gives the same book on every run. Seed 12345
// becomes 87,628,868 and yields 342,300; modulo 9 that is 3, so the first glyph is 6 + 3 = 9 cells
// wide.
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
        // Y0 falls in 2 to 7 and Y1 in 10 to 15, so every stroke runs downwards and stays inside
        // the 18 rows.
        const uint32_t X = Random(Seed) % G.Width, Y0 = 2 + Random(Seed) % 6,
                       Y1 = 10 + Random(Seed) % 6;
        for (uint32_t Y = Y0; Y <= Y1; ++Y)
            for (uint32_t Dx = 0; Dx < 2 && X + Dx < G.Width; ++Dx) {
                // The left column is dark (0 to 0x3F), the right one lighter (0x80 to 0xDF), like
                // a smoothed edge. A stroke in the last column loses its right half to the loop's
                // width test. Multiplying by 0x010101 copies the grey into all three colour bytes:
                // 0x9A becomes 0x9A9A9A.
                const uint32_t Grey = Dx ? 0x80 + Random(Seed) % 0x60 : Random(Seed) % 0x40;
                G.Cells[Y * G.Width + X + Dx] = Grey * 0x010101u;
            }
    }
    return G;
}

// Drops the four bytes that CompressedBlock puts before the bzip2 stream, as libbz2 must be given
// the stream's first byte. Block must hold at least four bytes.
std::vector<uint8_t> StreamOf(const std::vector<uint8_t>& Block) {
    return std::vector<uint8_t>(Block.begin() + 4, Block.end());
}

// Built once, on the first call, and kept until the program ends. The benchmarks call it before
// their timed loops so that building the book is not measured. The streams come from the same
// writer as the book, so the ratio means something only while both hold the same blocks.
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
        // Pictures are compressed twice: each has its own stream inside the image block, and the
        // block is compressed as a whole. The floor therefore counts the outer stream here and the
        // inner ones in the loop below.
        F.LoadStreams.push_back({StreamOf(CompressedBlock(Images)), Images.size()});
        // Walks the uncompressed block: four bytes, then for each picture a 17-byte header and N
        // bytes of bzip2 data. With N = 100 the first record starts at 4, its data at 21 and the
        // next record at 121.
        for (size_t At = 4; At < Images.size();) {
            int32_t N, Wd, Ht;
            // The fields lie at unaligned offsets, hence memcpy rather than a cast pointer.
            std::memcpy(&N, &Images[At + 5], 4);
            std::memcpy(&Wd, &Images[At + 9], 4);
            std::memcpy(&Ht, &Images[At + 13], 4);
            // A cell takes four bytes once decompressed, so a 9 x 18 glyph needs 648.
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

// With pages, every page's lines stay in memory until Book is destroyed at the end, unlike in
// LoadPages. That destruction falls within the caller's timing.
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
        // One buffer serves all streams. Shrinking a vector keeps its capacity, so memory is
        // allocated again only when a stream is larger than all before it.
        Out.resize(S.Out);
        // In and out parameter: the capacity before the call, the number of bytes written after
        // it. It has to be set anew for each stream.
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
        // T1 ends one span and starts the other, so no time is lost between them.
        LoadTime += std::chrono::duration<double>(T1 - T0).count();
        BzipTime += std::chrono::duration<double>(T2 - T1).count();
    }
    State.counters["load_ms"] = 1000 * LoadTime / double(State.iterations());
    State.counters["bzip2_ms"] = 1000 * BzipTime / double(State.iterations());
    // A ratio of sums, not a mean of ratios: loads of 11 and 12 ms against 10 and 10 ms give 23 /
    // 20 = 1.15.
    State.counters["ratio"] = LoadTime / BzipTime;
}
BENCHMARK(BM_LoadVsBzip2)->Arg(0)->Arg(1)->ArgName("pages")->Unit(benchmark::kMillisecond);

// A text book: lines of words in three character styles, justified.
struct TTextFixture {
    std::vector<uint8_t> Book;
    std::vector<TStream> Streams; // the load's blocks, then every page's
};

// Keeps one fixture per page count, since the benchmark function may be entered several times for
// the same argument. References to map elements stay valid when others are inserted, so a fixture
// handed out earlier is not disturbed by a new one.
const TTextFixture& TextFixture(int Pages) {
    static std::map<int, TTextFixture> Made;
    auto Found = Made.find(Pages);
    if (Found != Made.end()) return Found->second;
    TTextFixture& F = Made[Pages];
    TBookWriter W;
    W.Title = "Text";
    W.BookWidth = 1000;
    W.BookHeight = 700;
    W.LeftMargin = 40;
    W.RightMargin = 520;
    W.TopMargin = 40;
    W.BottomMargin = 40;
    W.FirstSpreadPage = 1;
    // A single one-cell picture, so that almost all the work lies in the pages.
    W.AddImage(TBookImage{1, 0, 1, 1, {0x00FFFFFF}});
    const int Body = W.AddStyle(TBookStyle{"Times New Roman", 0, 12, 0, 1, ""});
    const int Bold = W.AddStyle(TBookStyle{"Times New Roman", 1, 12, 0, 1, ""});
    const int Link = W.AddStyle(TBookStyle{"Times New Roman", 4, 12, 0xFF0000, 1, "#a"});
    // Words of random letters, the shorter ones drawn more often: about as
    // compressible as a novel's text.
    uint32_t Seed = 99;
    std::vector<std::string> Words;
    for (int I = 0; I < 3000; ++I) {
        std::string Word;
        // Length is drawn once, before the loop, giving words of 1 to 9 letters.
        for (uint32_t K = 0, Length = 1 + Random(Seed) % 9; K < Length; ++K)
            Word += char('a' + Random(Seed) % 26);
        Words.push_back(Word);
    }
    for (int P = 0; P < Pages; ++P) {
        TBookPage Page;
        for (int L = 0; L < 34; ++L) {
            TBookLine Line;
            Line.Height = 18;
            Line.Ascent = 14;
            Line.Descent = 4;
            Line.Align = 3;
            // Words are never split, so a line ends with the word that reaches 38 items. At 37
            // items a nine-letter word and its space still go in, making 47 the longest line.
            while (Line.Items.size() < 38) {
                const std::string& Word =
                    Words[std::min(Random(Seed), Random(Seed)) % Words.size()];
                const uint32_t Pick = Random(Seed) % 16;
                // Of 16 equally likely picks one is bold, one a link and 14 body. The style holds
                // for the whole word, while the space after it is always body, so a bold or link
                // word also brings a style change behind it.
                const int Style = Pick == 0 ? Bold : Pick == 1 ? Link : Body;
                for (char C : Word)
                    Line.Items.push_back({uint16_t(uint8_t(C)), uint16_t(Style)});
                Line.Items.push_back({' ', uint16_t(Body)});
            }
            Page.Lines.push_back(Line);
        }
        W.AddPage(Page);
    }
    F.Book = W.Build();
    for (const std::vector<uint8_t>& Block :
         {W.ImageBlockBytes(), W.AnchorBlockBytes(), W.StyleBlockBytes()})
        F.Streams.push_back({StreamOf(CompressedBlock(Block)), Block.size()});
    for (const TBookPage& Page : W.Pages()) {
        const std::vector<uint8_t> Bytes = TBookWriter::PageBytes(Page);
        F.Streams.push_back({StreamOf(CompressedBlock(Bytes)), Bytes.size()});
    }
    return F;
}

// Every page loaded and dropped again, as turning through the book does.
void LoadPages(const TTextFixture& F) {
    TBook Book;
    LoadBook(Book, std::make_unique<TPtrFile>(static_cast<const void*>(F.Book.data()),
                                              int32_t(F.Book.size())));
    for (auto& Page : Book.Pages) {
        LoadPageLines(*Page, *Book.Source);
        benchmark::DoNotOptimize(Page->Lines.data());
        Page->UnloadPage();
    }
}

// Does for a single list what Bzip2Alone does for the fixture's two, again with one buffer reused
// throughout.
void Bzip2Streams(const std::vector<TStream>& Streams) {
    std::vector<char> Out;
    for (const TStream& S : Streams) {
        Out.resize(S.Out);
        unsigned Length = unsigned(S.Out);
        if (BZ2_bzBuffToBuffDecompress(
                Out.data(), &Length,
                const_cast<char*>(reinterpret_cast<const char*>(S.Data.data())),
                unsigned(S.Data.size()), 0, 0) != BZ_OK)
            throw std::runtime_error("bzip2 failed");
        benchmark::DoNotOptimize(Out.data());
    }
}

void BM_PagesVsBzip2(benchmark::State& State) {
    using Clock = std::chrono::steady_clock;
    // Fetched before the loop, so a book built on first use stays out of the timing.
    const TTextFixture& F = TextFixture(int(State.range(0)));
    double LoadTime = 0, BzipTime = 0;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        LoadPages(F);
        const auto T1 = Clock::now();
        Bzip2Streams(F.Streams);
        const auto T2 = Clock::now();
        LoadTime += std::chrono::duration<double>(T1 - T0).count();
        BzipTime += std::chrono::duration<double>(T2 - T1).count();
    }
    State.counters["load_ms"] = 1000 * LoadTime / double(State.iterations());
    State.counters["bzip2_ms"] = 1000 * BzipTime / double(State.iterations());
    State.counters["ratio"] = LoadTime / BzipTime;
}
BENCHMARK(BM_PagesVsBzip2)->Arg(1000)->Arg(3000)->ArgName("pages")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
