// Start-up reads of a large settings file.
//
// The files (written once to the temporary folder) hold the reader's two
// sections and then lines of other keys up to 1, 10 or 50 MB: in a section
// of their own ("apart") or inside the window's section ("inside", where a
// lookup must find its key among them). Each benchmark runs the seven
// reads of a start (five placement values, the page mode, the owner name):
//   ReadOnce/*       reads the file's bytes once: the least any reader does,
//                    the reference the others are measured against;
//   StartChanged/*   the seven reads just after the file changed on disk
//                    (so the first of them reads and parses it again);
//   StartUnchanged/* the seven reads again, the file as it was.
#include "duoleaf/forms/IniFiles.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string BigFile(size_t megabytes, bool inside) {
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("duoleaf-ini-bench-" + std::to_string(megabytes) + (inside ? "i" : "a") + ".ini"))
            .string();
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > (megabytes << 20))
        return path;
    std::string filler;
    size_t want = megabytes << 20;
    filler.reserve(want + 64);
    for (size_t i = 0; filler.size() < want; ++i)
        filler +=
            "Key" + std::to_string(i) + "=a value of some length " + std::to_string(i * 7) + "\r\n";
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << "[EbookF]\r\nState=0\r\n";
    if (inside) f << filler;
    f << "Left=192\r\nTop=121\r\nWidth=696\r\nHeight=480\r\n\r\n[Settings]\r\nPageMode=0\r\n"
         "BookOwner=Quen Haldor\r\n\r\n[Other]\r\n";
    if (!inside) f << filler;
    return path;
}

int StartReads(const std::string& path) {
    TIniFile ini(path);
    int sum = ini.ReadBool("EbookF", "State", false);
    sum += ini.ReadInteger("EbookF", "Left", 0) + ini.ReadInteger("EbookF", "Top", 0);
    sum += ini.ReadInteger("EbookF", "Width", 0) + ini.ReadInteger("EbookF", "Height", 0);
    sum += ini.ReadBool("Settings", "PageMode", false);
    sum += static_cast<int>(ini.ReadString("Settings", "BookOwner", "").size());
    return sum;
}

// A new write time, so the next read takes the file for changed.
void Touch(const std::string& path) {
    static long tick = 0;
    timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + ++tick, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void ReadOnce(benchmark::State& state, bool inside) {
    std::string path = BigFile(static_cast<size_t>(state.range(0)), inside);
    std::string bytes;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        bytes.assign(static_cast<size_t>(std::filesystem::file_size(path)), '\0');
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void StartChanged(benchmark::State& state, bool inside) {
    std::string path = BigFile(static_cast<size_t>(state.range(0)), inside);
    for (auto _ : state) {
        state.PauseTiming();
        Touch(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(StartReads(path));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

void StartUnchanged(benchmark::State& state, bool inside) {
    std::string path = BigFile(static_cast<size_t>(state.range(0)), inside);
    Touch(path);
    StartReads(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(StartReads(path));
}

} // namespace

BENCHMARK_CAPTURE(ReadOnce, apart, false)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartChanged, apart, false)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartChanged, inside, true)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUnchanged, apart, false)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StartUnchanged, inside, true)->Arg(50)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
