// Little-endian values in byte buffers, the byte order of every format
// here (books, archives, pictures). The caller has checked that the bytes
// are there; these only assemble them.
#pragma once

#include <cstdint>

inline uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetLE24(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline uint32_t GetLE32(const uint8_t* p) {
    return GetLE24(p) | uint32_t(p[3]) << 24;
}
inline int32_t GetLEInt32(const uint8_t* p) {
    return static_cast<int32_t>(GetLE32(p));
}

inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
