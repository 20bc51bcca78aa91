// Test helpers: real bzip2 streams from libbz2, stored image entries laid
// out field by field, and memory streams over them.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/MyClasses.h"

namespace fixtures {

inline std::vector<uint8_t> Bz2(const std::vector<uint8_t>& Raw) {
    unsigned size = unsigned(Raw.size() + Raw.size() / 100 + 700);
    std::vector<uint8_t> out(size);
    char none = 0; // libbz2 wants a pointer even for no input
    char* in = Raw.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(Raw.data()));
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, in,
                                 unsigned(Raw.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

inline void PutInt32(std::vector<uint8_t>& Out, int32_t V) {
    for (int i = 0; i < 4; ++i)
        Out.push_back(uint8_t(uint32_t(V) >> (8 * i)));
}

// The bytes of the cells of a W x H picture given top row first, stored
// bottom row first, blue green red and the fourth byte.
inline std::vector<uint8_t> StoredCells(uint32_t W, uint32_t H,
                                        const std::vector<uint32_t>& TopDown) {
    std::vector<uint8_t> out;
    for (uint32_t r = H; r-- > 0;)
        for (uint32_t x = 0; x < W; ++x)
            PutInt32(out, int32_t(TopDown.at(r * W + x)));
    return out;
}

// One image entry: Baseline, Overlap, N, width, height, then Stream.
inline std::vector<uint8_t> ImageEntry(int32_t Baseline, uint8_t Overlap, int32_t W, int32_t H,
                                       const std::vector<uint8_t>& Stream) {
    std::vector<uint8_t> out;
    PutInt32(out, Baseline);
    out.push_back(Overlap);
    PutInt32(out, int32_t(Stream.size()));
    PutInt32(out, W);
    PutInt32(out, H);
    out.insert(out.end(), Stream.begin(), Stream.end());
    return out;
}

inline std::unique_ptr<TMemFile> MemStream(const std::vector<uint8_t>& Bytes) {
    auto f = std::make_unique<TMemFile>();
    f->Data = Bytes;
    f->Position = 0;
    return f;
}

} // namespace fixtures
