// Row-routine throughput over a 1000 x 700 page: CopyRect, KeyedCopyRect
// and BlendRect in cells per second, against memcpy of the same bytes in
// the same run. Each view benchmark first checks its result cell by cell
// against the plain formula, so a fast wrong path cannot report a figure.
//
//   build/<dir>/reader/pixels/imaging_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "reader/pixels/xif3.h"

namespace {

constexpr uint32_t W = 1000, H = 700;
constexpr TCell Key = 0x00FFFFFF;

// Source cells of which about KeyPercent are the key colour, in runs as in
// glyph pictures (text on paper), so the branch pattern is realistic.
void FillSource(TXif& v, int KeyPercent) {
    std::mt19937 rng(11);
    const uint32_t n = W * H;
    uint32_t i = 0;
    while (i < n) {
        const bool key = int(rng() % 100) < KeyPercent;
        const uint32_t run = 1 + rng() % 12;
        for (uint32_t k = 0; k < run && i < n; ++k, ++i)
            v.Bits[i] = key ? Key : (rng() & 0x00FFFFFF) | (rng() % 7 == 0 ? 0x01000000u : 0);
    }
}

TCell RefBlend(TCell s, TCell d, unsigned level) {
    TCell r = d & 0xFF000000u;
    for (int b = 0; b < 3; ++b) {
        unsigned db = (d >> (8 * b)) & 0xFF, sb = (s >> (8 * b)) & 0xFF;
        r |= ((db * level / 256) + (sb * (256 - level) / 256)) << (8 * b);
    }
    return r;
}

void Count(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
    state.counters["cells/s"] =
        benchmark::Counter(double(state.iterations()) * W * H, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<TCell> a(size_t(W) * H, 1), b(size_t(W) * H, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(W) * H * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

void BM_CopyRect(benchmark::State& state) {
    TXif src(W, H), dst(W, H);
    FillSource(src, 30);
    dst.Clear(0);
    src.CopyRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0);
    if (std::memcmp(src.Bits, dst.Bits, size_t(W) * H * 4) != 0)
        state.SkipWithError("copy differs");
    for (auto _ : state) {
        src.CopyRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void BM_KeyedCopyRect(benchmark::State& state) {
    TXif src(W, H), dst(W, H), base(W, H);
    FillSource(src, int(state.range(0)));
    for (uint32_t i = 0; i < W * H; ++i)
        base.Bits[i] = i * 2654435761u;
    base.CopyTo(dst, 0, 0);
    src.KeyedCopyRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0, Key);
    for (uint32_t i = 0; i < W * H; ++i)
        if (dst.Bits[i] != (src.Bits[i] == Key ? base.Bits[i] : src.Bits[i])) {
            state.SkipWithError("keyed copy differs");
            break;
        }
    for (auto _ : state) {
        src.KeyedCopyRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0, Key);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void BM_BlendRect(benchmark::State& state) {
    constexpr uint8_t Level = 96;
    TXif src(W, H), dst(W, H), base(W, H);
    FillSource(src, int(state.range(0)));
    for (uint32_t i = 0; i < W * H; ++i)
        base.Bits[i] = i * 2654435761u;
    base.CopyTo(dst, 0, 0);
    src.BlendRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0, Key, Level);
    for (uint32_t i = 0; i < W * H; ++i)
        if (dst.Bits[i] !=
            (src.Bits[i] == Key ? base.Bits[i] : RefBlend(src.Bits[i], base.Bits[i], Level))) {
            state.SkipWithError("blend differs");
            break;
        }
    for (auto _ : state) {
        // Blending into its own result each round keeps the work the same.
        src.BlendRect(dst, 0, 0, int32_t(W), int32_t(H), 0, 0, Key, Level);
        benchmark::ClobberMemory();
    }
    Count(state);
}

} // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_CopyRect);
BENCHMARK(BM_KeyedCopyRect)->ArgName("key%")->Arg(0)->Arg(50)->Arg(90);
BENCHMARK(BM_BlendRect)->ArgName("key%")->Arg(0)->Arg(50)->Arg(90);
BENCHMARK_MAIN();
