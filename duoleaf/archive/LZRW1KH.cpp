// LZRW1KH: the chunk unpacker (see the header for the chunk layout).
//
// One pass over the input. Back-references may overlap the bytes they
// produce (offset smaller than length repeats the last offset bytes), so
// only a reference whose source lies wholly behind the write position may
// be copied in one go; the others go byte by byte in increasing order.
#include "duoleaf/archive/LZRW1KH.h"

#include <cstring>

uint16_t LzrwDecompress(const uint8_t* Source, uint8_t* Destination, uint16_t SourceLength,
                        bool& Ok) {
    Ok = false;
    const uint32_t n = SourceLength;
    constexpr uint32_t limit = LzrwBufferSize;
    if (n == 0 || n > limit) return 0;

    if (Source[0] == 0x80) {
        std::memcpy(Destination, Source + 1, n - 1);
        Ok = true;
        return static_cast<uint16_t>(n - 1);
    }
    if (n < 3) return 0;

    uint32_t x = 3;
    uint32_t y = 0;
    uint32_t command = (uint32_t(Source[1]) << 8) | Source[2];
    int bits = 16;
    while (x < n) {
        if (bits == 0) {
            // The control word and the item it announces must both be there.
            if (n - x < 3) return static_cast<uint16_t>(y);
            command = (uint32_t(Source[x]) << 8) | Source[x + 1];
            bits = 16;
            x += 2;
        }
        if ((command & 0x8000) == 0) {
            if (y >= limit) return static_cast<uint16_t>(y);
            Destination[y++] = Source[x++];
        } else {
            if (n - x < 2) return static_cast<uint16_t>(y);
            const uint32_t b0 = Source[x], b1 = Source[x + 1];
            const uint32_t offset = (b0 << 4) | (b1 >> 4);
            if (offset == 0) {
                if (n - x < 4) return static_cast<uint16_t>(y);
                const uint32_t count = ((b1 << 8) | Source[x + 2]) + 16;
                if (count > limit - y) return static_cast<uint16_t>(y);
                std::memset(Destination + y, Source[x + 3], count);
                x += 4;
                y += count;
            } else {
                const uint32_t count = (b1 & 15) + 3;
                if (offset > y || count > limit - y) return static_cast<uint16_t>(y);
                uint8_t* to = Destination + y;
                const uint8_t* from = to - offset;
                if (offset >= 18 && limit - y >= 18) {
                    // Source wholly behind: a fixed-size copy; the bytes past
                    // count are rewritten by what follows.
                    std::memcpy(to, from, 18);
                } else {
                    for (uint32_t k = 0; k < count; ++k)
                        to[k] = from[k];
                }
                x += 2;
                y += count;
            }
        }
        command = (command << 1) & 0xFFFF;
        --bits;
    }
    Ok = true;
    return static_cast<uint16_t>(y);
}

uint16_t LzrwDecompress(const uint8_t* Source, uint8_t* Destination, uint16_t SourceLength) {
    bool ok = false;
    return LzrwDecompress(Source, Destination, SourceLength, ok);
}
