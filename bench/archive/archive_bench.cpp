// Restore speed of the book archive, and LZRW1-KH unpacking speed.
//
// The archive (written once to a temporary folder with duoleaf-pack's
// writer) holds 200 members of 4 KB to 200 KB, a small "marker.htm" and then
// a 50 MB member. Restore/BigMember restores the 50 MB member through a file
// stream, as the reader does; RawInflate/BigMember inflates the same zlib
// blocks from memory with nothing around them; Restore/PassOver restores
// "marker.htm", which costs the walk over the 200 members in front.
// Lzrw/* and Lz4/* unpack the same 32 KB pieces of text and random bytes.
#include "duoleaf/archive/LZRW1KH.h"
#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/archive_writer.h"
#include "tools/duoleaf-pack/lzrw_pack.h"

#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times restoring and unpacking over data generated from fixed seeds, so each run meets the same
// bytes. TBenchArchive writes the archive and reads the big member's packed blocks back from it,
// which lets the full restore and the bare inflate work on the same input; TPieces prepares the
// pieces for Lzrw and Lz4. These inputs are built on first use and then shared, and the benchmarks
// fetch them before their timed loops, so the building is not measured.
constexpr size_t kBigSize = 50u << 20;

// Book-like text: words, tags and line ends.
std::string Prose(size_t n, unsigned seed) {
    static const char* const words[] = {
        "the ",         "lantern ", "keeper ", "climbed ", "hundred ", "steps ", "<p>",
        "</p>\r\n",     "of ",      "tower ",  "and ",     "lit ",     "a ",     "light ",
        "boats ",       "harbour ", "storm, ", "night. ",  "wind ",    "glass ", "flame ",
        "<b>Ilse</b> ", "morning ", "sea ",    "rope ",    "door ",    "kept "};
    std::mt19937 g(seed);
    std::string s;
    // The longest word has 12 bytes, so the overrun past n, cut off at the end, fits in the 16
    // spare ones without a new allocation.
    s.reserve(n + 16);
    while (s.size() < n)
        s += words[g() % (sizeof words / sizeof *words)];
    s.resize(n);
    return s;
}

// Takes the low byte of each generator output; such bytes give a packer next to nothing to
// shorten.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}

struct TBenchArchive {
    TBenchArchive() {
        path = (folder / "book.bin").string();
        std::vector<std::pair<std::string, std::string>> members;
        std::mt19937 g(42);
        for (int i = 0; i < 200; ++i) {
            // Gives 4096 to 208895 bytes.
            const size_t size = 4096 + g() % (size_t{200} * 1024);
            // Every fifth member (i = 4, 9, 14 and so on) is random, so 40 of the 200 hardly pack.
            members.push_back({"C:\\book\\file" + std::to_string(i) + ".htm",
                               i % 5 == 4 ? Random(size, i) : Prose(size, i)});
        }
        members.push_back({"C:\\book\\marker.htm", "<p>marker</p>"});
        // Mostly text, with a picture-like random stretch now and then.
        std::string big;
        big.reserve(kBigSize);
        // Eight rounds add seven times 1 MB of text and 256 KB of random bytes, 7.25 MB in all.
        // The loop stops after 55 rounds at 50.5 MB, and the resize cuts this to exactly 50 MB.
        for (unsigned k = 0; big.size() < kBigSize; ++k)
            big += k % 8 == 7 ? Random(1 << 18, k) : Prose(1 << 20, k);
        big.resize(kBigSize);
        members.push_back({"C:\\book\\big.bin", big});

        // The writer takes the total and the member count when it is made, so both must be known
        // before the first Add. The sum stays under 95 million bytes, well inside int32.
        int64_t total = 0;
        for (auto& m : members)
            total += static_cast<int64_t>(m.second.size());
        {
            // This inner scope closes the writer's stream before CollectBigBlocks opens the same
            // file for reading.
            TFileStream f(path, fmCreate);
            TArchiveWriter w(f, static_cast<int32_t>(total), static_cast<int32_t>(members.size()));
            for (auto& [name, data] : members) {
                TMemoryStream s;
                s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
                // Rewinds after the write, so that Add gets the member from its first byte.
                s.SetPosition(0);
                w.Add(name, 0, s, mkZlib, 6);
            }
            w.Finish();
        }
        CollectBigBlocks();
    }
    // The big member's blocks, read back from the file by the archive's walk.
    void CollectBigBlocks() {
        TFileStream f(path, fmOpenRead);
        // The walk is given bare pointers into these vectors, so they are declared before it and
        // outlive it.
        std::vector<uint8_t> ahead(BackupReadAhead), chunk(LzrwBufferSize);
        TArchiveWalk walk(f, ahead.data(), chunk.data());
        walk.ReadHeader();
        while (walk.NextEntry()) {
            const bool big = walk.Entry().StoredName == "C:\\book\\big.bin";
            // Every member's blocks are run through up to the big one, but only the big one's are
            // kept, without the end marker.
            walk.BeginMember(big);
            TMemberBlock b;
            while (walk.NextBlock(b))
                if (big && b.Kind != bkEnd)
                    blocks.push_back(
                        {b.Kind == bkZlib, std::vector<uint8_t>(b.Data, b.Data + b.Length)});
            if (big) break;
        }
    }

    TTempFolder folder{"duoleaf-archive-bench"};
    std::string path;
    // In archive order, which the raw inflate relies on to put the member together again.
    std::vector<std::pair<bool, std::vector<uint8_t>>> blocks; // compressed?, bytes
};

TBenchArchive& Archive() {
    static TBenchArchive a;
    return a;
}

// Each run rewinds the archive and restores the member by its bare name, without the folder it was
// stored under. The bytes argument is the member's unpacked size and serves only for the
// throughput figure.
void RestoreMember(benchmark::State& state, const char* name, int64_t bytes) {
    TBenchArchive& a = Archive();
    TFileStream archive(a.path, fmOpenRead);
    TMemoryStream out; // kept across runs, so its growth is not measured
    TBackupFile backup;
    archive.SetPosition(0);
    backup.RestoreFileToStream(archive, out, name); // untimed: grows out, warms the cache
    for (auto _ : state) {
        archive.SetPosition(0);
        if (!backup.RestoreFileToStream(archive, out, name)) state.SkipWithError("restore failed");
        benchmark::DoNotOptimize(out.Memory());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_RestoreBigMember(benchmark::State& state) {
    RestoreMember(state, "big.bin", kBigSize);
}
void BM_RestorePassOver(benchmark::State& state) {
    // 13 is the length of "<p>marker</p>". So few bytes make the throughput meaningless here; the
    // time is the figure to read.
    RestoreMember(state, "marker.htm", 13);
}

void BM_RawInflateBigMember(benchmark::State& state) {
    TBenchArchive& a = Archive();
    std::vector<uint8_t> out(kBigSize + BackupBlockSize);
    uint8_t buffer[BackupBlockSize];
    z_stream zs{};
    // Set up once outside the timed loop, so that the allocation of zlib's state is not measured.
    inflateInit(&zs);
    for (auto _ : state) {
        size_t at = 0;
        for (auto& [compressed, bytes] : a.blocks) {
            if (!compressed) {
                // A stored block is copied as it stands.
                std::memcpy(out.data() + at, bytes.data(), bytes.size());
                at += bytes.size();
                continue;
            }
            // Each block is a zlib stream of its own. The reset also zeroes total_out, which below
            // is therefore the size of this block alone.
            inflateReset(&zs);
            zs.next_in = bytes.data();
            zs.avail_in = static_cast<uInt>(bytes.size());
            zs.next_out = buffer;
            zs.avail_out = BackupBlockSize;
            // Z_FINISH asks for the whole block in one call, so a damaged block, or one that
            // unpacks to more than BackupBlockSize, does not reach Z_STREAM_END and is reported.
            if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
            std::memcpy(out.data() + at, buffer, zs.total_out);
            at += zs.total_out;
        }
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&zs);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
}

// 4 MB in 32 KB pieces, packed both ways.
struct TPieces {
    explicit TPieces(const std::string& data) : total(data.size()) {
        // 4 MB make 128 pieces; substr would shorten the last one if the size did not divide
        // evenly.
        for (size_t i = 0; i < data.size(); i += LzrwPieceSize) {
            const std::string piece = data.substr(i, LzrwPieceSize);
            lzrw.push_back(LzrwPackChunk(reinterpret_cast<const uint8_t*>(piece.data()),
                                         static_cast<int32_t>(piece.size())));
            // The bound is LZ4's worst case, so packing cannot fail for want of room even on
            // random bytes. The resize then cuts the buffer to the packed length, which the
            // unpacker later takes as its input size.
            std::vector<char> z(
                static_cast<size_t>(LZ4_compressBound(static_cast<int>(piece.size()))));
            z.resize(static_cast<size_t>(LZ4_compress_default(piece.data(), z.data(),
                                                              static_cast<int>(piece.size()),
                                                              static_cast<int>(z.size()))));
            lz4.push_back(std::move(z));
        }
    }
    size_t total;
    std::vector<std::vector<uint8_t>> lzrw;
    std::vector<std::vector<char>> lz4;
};

const TPieces& Text() {
    static TPieces p(Prose(4u << 20, 7));
    return p;
}
const TPieces& Noise() {
    static TPieces p(Random(4u << 20, 8));
    return p;
}

void Lzrw(benchmark::State& state, const TPieces& p) {
    std::vector<uint8_t> out(LzrwBufferSize);
    size_t packed = 0;
    for (auto& c : p.lzrw)
        packed += c.size();
    for (auto _ : state) {
        for (auto& c : p.lzrw) {
            bool ok;
            // Using the result and the buffer keeps the compiler from dropping the unpacking as
            // dead code.
            benchmark::DoNotOptimize(
                LzrwDecompress(c.data(), out.data(), static_cast<uint16_t>(c.size()), ok));
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Throughput counts unpacked bytes, so that the two methods compare fairly however well each
    // one packs.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.total));
    // Packed size over unpacked size: 0.5 means packed to half, and above 1 means the data grew.
    state.counters["ratio"] = double(packed) / double(p.total);
}

// Has the same loop, output size and counters as Lzrw, so that the figures differ only by the
// unpacker; a change to one belongs in both.
void Lz4(benchmark::State& state, const TPieces& p) {
    std::vector<char> out(LzrwBufferSize);
    size_t packed = 0;
    for (auto& c : p.lz4)
        packed += c.size();
    for (auto _ : state) {
        for (auto& c : p.lz4) {
            benchmark::DoNotOptimize(LZ4_decompress_safe(
                c.data(), out.data(), static_cast<int>(c.size()), static_cast<int>(out.size())));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.total));
    state.counters["ratio"] = double(packed) / double(p.total);
}

void BM_LzrwText(benchmark::State& s) {
    Lzrw(s, Text());
}
void BM_Lz4Text(benchmark::State& s) {
    Lz4(s, Text());
}
void BM_LzrwRandom(benchmark::State& s) {
    Lzrw(s, Noise());
}
void BM_Lz4Random(benchmark::State& s) {
    Lz4(s, Noise());
}

} // namespace

// Name sets what the report shows and what a benchmark filter matches, in place of the function's
// name.
BENCHMARK(BM_RestoreBigMember)->Name("Restore/BigMember")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflateBigMember)->Name("RawInflate/BigMember")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestorePassOver)->Name("Restore/PassOver")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzrwText)->Name("Lzrw/Text");
BENCHMARK(BM_Lz4Text)->Name("Lz4/Text");
BENCHMARK(BM_LzrwRandom)->Name("Lzrw/Random");
BENCHMARK(BM_Lz4Random)->Name("Lz4/Random");

BENCHMARK_MAIN();
