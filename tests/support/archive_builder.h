// Book archives for tests, written field by field with real zlib streams,
// so that a test can lay out any archive, damaged ones included, and book
// executables around them. The builder shares no code with the archive's
// reader or with duoleaf-pack's writer, so a misreading common to those
// two cannot hide behind it; the hand-laid hex fixture of the archive
// tests checks the builder in turn.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TBytes = std::vector<uint8_t>;

// The file time of the entries the builder writes unless told otherwise.
constexpr uint32_t kArchiveBuilderTime = 0x5A950000;

class TArchiveBuilder {
  public:
    TArchiveBuilder() = default;
    // Goes on after bytes already laid out.
    explicit TArchiveBuilder(TBytes start) : Bytes(std::move(start)) {}

    // The low 32 bits of v, little-endian.
    TArchiveBuilder& I32(int64_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Byte by byte: GCC 12 at -O3 takes a range insert of a few bytes for
    // an overflow (-Wstringop-overflow).
    TArchiveBuilder& Raw(std::string_view s) {
        Bytes.reserve(Bytes.size() + s.size());
        for (char c : s)
            Bytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    TArchiveBuilder& Raw(const TBytes& s) {
        Bytes.reserve(Bytes.size() + s.size());
        for (uint8_t c : s)
            Bytes.push_back(c);
        return *this;
    }
    // Title length, title, TotalSize, FileCount.
    TArchiveBuilder& Header(int32_t total = 0, int32_t count = 0, std::string_view title = "BOOK") {
        return I32(static_cast<int32_t>(title.size())).Raw(title).I32(total).I32(count);
    }
    // An entry head: name length, stored name, file time and the kind tag
    // (three letters and a zero byte).
    TArchiveBuilder& Entry(std::string_view name, const char* kind = "EC2",
                           uint32_t fileTime = kArchiveBuilderTime) {
        I32(static_cast<int32_t>(name.size())).Raw(name).I32(fileTime);
        return Raw(std::string_view(kind, 3)).Raw(std::string_view("\0", 1));
    }
    // One zlib block of data: its length, then a real zlib stream.
    TArchiveBuilder& Zlib(std::string_view data, int level = 6) {
        const TBytes z = Deflate(data, level);
        return I32(static_cast<int32_t>(z.size())).Raw(z);
    }
    // One stored block: minus its length, then the bytes as they are.
    TArchiveBuilder& Stored(std::string_view data) {
        return I32(-static_cast<int32_t>(data.size())).Raw(data);
    }
    // One LZRW1-KH chunk: its length, then its bytes.
    TArchiveBuilder& Chunk(const TBytes& c) { return I32(static_cast<int32_t>(c.size())).Raw(c); }
    // A zlib member's end, or the archive's end marker.
    TArchiveBuilder& End() { return I32(0); }

    // A whole "EC2" member in 16384-byte pieces, as duoleaf-pack packs
    // one: a piece that does not shrink is stored.
    TArchiveBuilder& ZlibMember(std::string_view name, std::string_view data) {
        Entry(name);
        for (size_t i = 0; i < data.size(); i += 16384) {
            const std::string_view piece = data.substr(i, 16384);
            if (Deflate(piece).size() < piece.size())
                Zlib(piece);
            else
                Stored(piece);
        }
        return End();
    }
    // A whole "EC2" member of stored blocks only.
    TArchiveBuilder& StoredMember(std::string_view name, std::string_view data) {
        Entry(name);
        for (size_t i = 0; i < data.size(); i += 16384)
            Stored(data.substr(i, 16384));
        return End();
    }

    std::string Text() const { return std::string(Bytes.begin(), Bytes.end()); }

    // A zlib stream of data (compress2 at level).
    static TBytes Deflate(std::string_view data, int level = 6) {
        uLongf n = compressBound(static_cast<uLong>(data.size()));
        TBytes z(n);
        if (compress2(z.data(), &n, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), level) != Z_OK)
            throw std::runtime_error("compress2 failed");
        z.resize(n);
        return z;
    }

    TBytes Bytes;
};

// A file of a test book.
struct TArchiveFile {
    std::string StoredName; // the path as the building machine had it
    std::string Data;
    bool Stored = false; // blocks kept as they are instead of zlib streams
};

// The archive of files as duoleaf-pack lays one out: the header with the
// files' total size and count, one "EC2" member per file, the end marker.
inline TBytes ArchiveOf(const std::vector<TArchiveFile>& files) {
    int32_t total = 0;
    for (const TArchiveFile& f : files)
        total += static_cast<int32_t>(f.Data.size());
    TArchiveBuilder a;
    a.Header(total, static_cast<int32_t>(files.size()), "DUOL");
    for (const TArchiveFile& f : files) {
        if (f.Stored)
            a.StoredMember(f.StoredName, f.Data);
        else
            a.ZlibMember(f.StoredName, f.Data);
    }
    return a.End().Bytes;
}

// Bytes that stand for the reader program a book is appended to.
inline std::string ProgramBytes() {
    std::string exe = "MZ not really a program";
    exe.resize(600, '\x90');
    return exe;
}

// archive appended to program, then the archive's offset in the last four
// bytes: a book executable.
inline std::string BookExecutable(const std::string& program, const TBytes& archive) {
    TArchiveBuilder exe(TBytes(program.begin(), program.end()));
    return exe.Raw(archive).I32(static_cast<int64_t>(program.size())).Text();
}

// A book executable of the files; without files, the program bytes alone
// (no archive at all).
inline std::string BookExecutable(const std::vector<TArchiveFile>& files) {
    return files.empty() ? ProgramBytes() : BookExecutable(ProgramBytes(), ArchiveOf(files));
}
