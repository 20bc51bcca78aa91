// Fuzzes LzrwDecompress: any chunk of 0 to 32783 bytes is unpacked or
// refused without a read or write outside the two exact-size buffers, and
// a chunk it accepts never yields more than a buffer.
#include "duoleaf/archive/LZRW1KH.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(LzrwBufferSize)) return -1;
    std::vector<uint8_t> src(data, data + size);
    std::vector<uint8_t> dst(LzrwBufferSize);
    bool ok = false;
    const uint16_t n = LzrwDecompress(src.data(), dst.data(), static_cast<uint16_t>(size), ok);
    if (n > LzrwBufferSize) std::abort();
    if (ok && size > 0 && data[0] == 0x80 &&
        (n != size - 1 || std::memcmp(dst.data(), data + 1, n) != 0))
        std::abort();
    return 0;
}
