// archive_writer: the writing side of the book archive.
#include "tools/duoleaf-pack/archive_writer.h"

#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/lzrw_pack.h"

#include <zlib.h>

#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Reads up to n bytes (fewer only at the stream's end).
int32_t ReadPiece(TStream& data, uint8_t* to, int32_t n) {
    int32_t got = 0;
    // One Read may return less than asked for. Looping until the piece is full lets AddZlib and
    // AddLzrw take a short piece as the sign that the data has ended.
    while (got < n) {
        const int32_t r = data.Read(to + got, n - got);
        if (r <= 0) break;
        got += r;
    }
    return got;
}

class TDeflater {
  public:
    explicit TDeflater(int level) {
        if (deflateInit(&zs_, level) != Z_OK) throw std::runtime_error("zlib cannot start");
    }
    ~TDeflater() { deflateEnd(&zs_); }
    // Packs one piece as a complete zlib stream; returns its length.
    uLong Pack(const uint8_t* in, int32_t n, std::vector<uint8_t>& out) {
        // One zlib state serves all pieces of a member. After Z_STREAM_END it must be reset before
        // it can start the next stream.
        deflateReset(&zs_);
        // With deflateBound bytes of room, a single Z_FINISH call can complete the stream. The
        // buffer is usually longer than the result, so callers must use the returned length and
        // not out.size().
        out.resize(deflateBound(&zs_, static_cast<uLong>(n)));
        zs_.next_in = const_cast<Bytef*>(in);
        zs_.avail_in = static_cast<uInt>(n);
        zs_.next_out = out.data();
        zs_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&zs_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib cannot pack");
        return zs_.total_out;
    }

  private:
    z_stream zs_{};
};

} // namespace

void WriteInt32(TStream& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // Low byte first whatever the host's byte order: 258 is written as 02 01 00 00, and -1 as four
    // FF bytes.
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    out.WriteBuffer(b, 4);
}

void WriteArchiveTrailer(TStream& out, uint32_t archiveOffset) {
    WriteInt32(out, static_cast<int32_t>(archiveOffset));
}

uint32_t DosFileTime(int64_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    // The tool runs on one thread, so the runtime's shared result will do.
    std::tm tm{};
    // If localtime fails, tm stays all zero, and its year 0 then takes the 1980 branch below.
    if (const std::tm* local = std::localtime(&t)) tm = *local;
    if (tm.tm_year < 80) return (1u << 21) | (1u << 16);
    // The year has seven bits, counted from 1980, so 2107 is the last that fits. Only the year is
    // clamped; month, day and time stay.
    if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
    // 5 March 2024, 14:30:10 gives the date (44 << 9) | (3 << 5) | 5 = 0x5865 and the time (14 <<
    // 11) | (30 << 5) | 5 = 0x73C5, together 0x586573C5. Seconds are stored halved, so 14:30:11
    // gives the same value.
    const uint32_t date =
        (uint32_t(tm.tm_year - 80) << 9) | (uint32_t(tm.tm_mon + 1) << 5) | uint32_t(tm.tm_mday);
    const uint32_t time =
        (uint32_t(tm.tm_hour) << 11) | (uint32_t(tm.tm_min) << 5) | uint32_t(tm.tm_sec / 2);
    return (date << 16) | time;
}

TArchiveWriter::TArchiveWriter(TStream& out, int32_t totalSize, int32_t fileCount,
                               const std::string& title)
    : out_(out), totalSize_(totalSize), fileCount_(fileCount) {
    WriteInt32(out_, static_cast<int32_t>(title.size()));
    out_.WriteBuffer(title.data(), static_cast<int32_t>(title.size()));
    WriteInt32(out_, totalSize);
    WriteInt32(out_, fileCount);
}

void TArchiveWriter::Add(const std::string& storedName, uint32_t fileTime, TStream& data,
                         TMemberKind kind, int level, const TPackProgress& progress) {
    // An empty name would write a length of 0, which is what Finish writes in the same place as
    // the end marker.
    if (storedName.empty() ||
        storedName.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("a stored name must have 1 to 2^31-1 bytes");
    WriteInt32(out_, static_cast<int32_t>(storedName.size()));
    out_.WriteBuffer(storedName.data(), static_cast<int32_t>(storedName.size()));
    WriteInt32(out_, static_cast<int32_t>(fileTime));
    const char tag[4] = {'E', 'C', kind == mkZlib ? '2' : 'S', 0};
    out_.WriteBuffer(tag, 4);
    if (kind == mkZlib)
        AddZlib(data, level, progress);
    else
        AddLzrw(data, progress);
    // Counted only once the data is out, so a member that failed midway leaves the count short and
    // Finish refuses the archive.
    ++filesAdded_;
}

void TArchiveWriter::AddZlib(TStream& data, int level, const TPackProgress& progress) {
    TDeflater deflater(level);
    std::vector<uint8_t> piece(BackupBlockSize), packed;
    for (;;) {
        const int32_t n = ReadPiece(data, piece.data(), BackupBlockSize);
        if (n == 0) break;
        const uLong len = deflater.Pack(piece.data(), n, packed);
        // The sign of the length tells the two forms apart: positive for a zlib stream, negative
        // for plain bytes. A full piece that packs to 16384 bytes or more is written as -16384 and
        // then the piece itself.
        if (len < static_cast<uLong>(n)) {
            WriteInt32(out_, static_cast<int32_t>(len));
            out_.WriteBuffer(packed.data(), static_cast<int32_t>(len));
        } else {
            WriteInt32(out_, -n);
            out_.WriteBuffer(piece.data(), n);
        }
        bytesAdded_ += n;
        if (progress) progress(n);
        // A short piece is the last. A file that is an exact multiple of the block size goes round
        // once more and stops at n == 0.
        if (n < BackupBlockSize) break;
    }
    // A length of 0 closes the member; no block can have it, since empty pieces are never written.
    WriteInt32(out_, 0);
}

void TArchiveWriter::AddLzrw(TStream& data, const TPackProgress& progress) {
    // Remaining counts the bytes of the chunks that follow; it is written
    // as a placeholder and filled in once they are out.
    const int64_t countAt = out_.Position();
    WriteInt32(out_, 0);
    int64_t remaining = 0;
    std::vector<uint8_t> piece(LzrwPieceSize);
    for (;;) {
        const int32_t n = ReadPiece(data, piece.data(), LzrwPieceSize);
        if (n == 0) break;
        const std::vector<uint8_t> chunk = LzrwPackChunk(piece.data(), n);
        WriteInt32(out_, static_cast<int32_t>(chunk.size()));
        out_.WriteBuffer(chunk.data(), static_cast<int32_t>(chunk.size()));
        // The 4 is the chunk's own length field: a single chunk of 100 bytes makes 104. An empty
        // file leaves the count at 0.
        remaining += 4 + static_cast<int64_t>(chunk.size());
        if (remaining > std::numeric_limits<int32_t>::max())
            throw std::length_error("member too large for an LZRW1-KH entry");
        bytesAdded_ += n;
        if (progress) progress(n);
        if (n < LzrwPieceSize) break;
    }
    const int64_t end = out_.Position();
    // The output must be seekable. The position goes back to the end afterwards, or the next
    // member would overwrite this one's chunks.
    out_.SetPosition(countAt);
    WriteInt32(out_, static_cast<int32_t>(remaining));
    out_.SetPosition(end);
}

void TArchiveWriter::Finish() {
    // Checked before the marker is written, so a mismatched archive is left without one. The bytes
    // compared are unpacked file bytes, not packed ones.
    if (filesAdded_ != fileCount_ || bytesAdded_ != totalSize_)
        throw std::logic_error("the members do not match the archive header");
    WriteInt32(out_, 0);
}
