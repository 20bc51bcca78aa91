// TXif: single cells, outlines, mirroring and picture decoding. A stored
// picture is the cell memory itself compressed with bzip2, so decoding is
// one decompression straight into the cells; only what the stream yields
// beyond the cells goes through a scratch buffer, and only to check that
// the stream is whole.
#include "reader/pixels/xif3.h"

#include <bzlib.h>

#include <cstring>
#include <string>

#include "base/MyClasses.h"

TCell TXif::CellAt(int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || uint32_t(X) >= Width || uint32_t(Y) >= Height) return 0;
    MoveTo(X, Y);
    return *Cursor;
}

void TXif::SetCell(int32_t X, int32_t Y, TCell Value) {
    if (X < 0 || Y < 0 || uint32_t(X) >= Width || uint32_t(Y) >= Height) return;
    MoveTo(X, Y);
    *Cursor = Value;
}

void TXif::FrameRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCell Value) {
    for (int64_t y = Y1; y <= Y2; ++y) {
        SetCell(X1, int32_t(y), Value);
        SetCell(X2, int32_t(y), Value);
    }
    for (int64_t x = X1; x <= X2; ++x) {
        SetCell(int32_t(x), Y1, Value);
        SetCell(int32_t(x), Y2, Value);
    }
}

void TXif::MirrorRows() {
    if (!Bits) return;
    MoveTo(0, 0);
    for (uint32_t y = 0; y < Height; ++y) {
        ReverseCells(Cursor, int32_t(Width));
        NextRow();
    }
}

namespace {

// Owns one bzip2 decompression for the span of a call.
struct TBzDecoder {
    bz_stream s{};
    bool open = false;
    TBzDecoder() {
        if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK)
            throw EImageError("picture data cannot be decompressed: bzip2 set-up failed");
        open = true;
    }
    ~TBzDecoder() {
        if (open) BZ2_bzDecompressEnd(&s);
    }
    TBzDecoder(const TBzDecoder&) = delete;
    TBzDecoder& operator=(const TBzDecoder&) = delete;
};

const char* BzError(int rc) {
    switch (rc) {
    case BZ_DATA_ERROR_MAGIC:
        return "picture data is not a bzip2 stream (bad signature)";
    case BZ_DATA_ERROR:
        return "picture data is not a valid bzip2 stream (data error)";
    case BZ_MEM_ERROR:
        return "picture data cannot be decompressed: out of memory";
    default:
        return "picture data cannot be decompressed (bzip2 error)";
    }
}

} // namespace

void TXif::DecodeCells(const uint8_t* Data, size_t Size) {
    TBzDecoder bz;
    const uint64_t cellBytes = uint64_t(Width) * Height * 4;
    uint8_t* out = reinterpret_cast<uint8_t*>(Bits);
    uint64_t written = 0; // bytes that went into the cells
    uint64_t total = 0;   // bytes the stream yielded so far
    uint8_t scratch[16384];
    size_t inLeft = Size;
    const uint8_t* in = Data;
    for (;;) {
        // bzip2 counts in unsigned int: feed and drain in slices below 1 GiB.
        const unsigned inSlice = unsigned(std::min<size_t>(inLeft, size_t(1) << 30));
        bz.s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        bz.s.avail_in = inSlice;
        uint8_t* target;
        unsigned room;
        if (written < cellBytes) {
            target = out + written;
            room = unsigned(std::min<uint64_t>(cellBytes - written, uint64_t(1) << 30));
        } else {
            target = scratch;
            room = sizeof scratch;
        }
        bz.s.next_out = reinterpret_cast<char*>(target);
        bz.s.avail_out = room;
        const int rc = BZ2_bzDecompress(&bz.s);
        const unsigned used = inSlice - bz.s.avail_in;
        in += used;
        inLeft -= used;
        const unsigned produced = room - bz.s.avail_out;
        total += produced;
        if (target != scratch) written += produced;
        if (rc == BZ_STREAM_END) break;
        if (rc != BZ_OK) throw EImageError(BzError(rc));
        if (total > MaxImageStreamBytes)
            throw EImageError("picture data decompresses to more than " +
                              std::to_string(MaxImageStreamBytes >> 20) + " MiB");
        if (used == 0 && produced == 0)
            throw EImageError(inLeft == 0 ? "picture data ends before the end of its bzip2 stream"
                                          : "picture data cannot be decompressed (no progress)");
    }
    // Cells the stream did not reach are defined as 0.
    if (written < cellBytes) std::memset(out + written, 0, size_t(cellBytes - written));
}

void TXif::LoadFromStream(TFile& Stream) {
    TReader in(Stream, "picture");
    const int32_t n = in.Int32("compressed size");
    const uint32_t w = uint32_t(in.Int32("width"));
    const uint32_t h = uint32_t(in.Int32("height"));
    const bool dib = DC != nullptr; // a DIB view stays one
    ReleaseCells();
    Width = Height = 0;
    Stride = 0;
    if (n < 0 || n > in.Remaining())
        throw EImageError("picture data of " + std::to_string(n) + " bytes does not fit the " +
                          std::to_string(in.Remaining()) + " bytes left");
    if (w > MaxImageSide || h > MaxImageSide || uint64_t(w) * h > MaxImageCells)
        throw EImageError("picture of " + std::to_string(w) + " x " + std::to_string(h) +
                          " exceeds the size limit");
    std::vector<uint8_t> data(static_cast<size_t>(n));
    in.Bytes(data.data(), n, "picture data");
    Allocate(w, h, dib);
    try {
        DecodeCells(data);
    } catch (...) {
        ReleaseCells();
        Width = Height = 0;
        Stride = 0;
        throw;
    }
}
