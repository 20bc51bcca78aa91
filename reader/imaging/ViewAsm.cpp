// Row routines. Fill and copy are plain block operations (the compiler's
// memset/memcpy paths). The keyed copy and the blend handle four cells at a
// time with SSE2 where the target has it: a 32-bit compare against the key
// gives a per-cell mask, the blend widens bytes to 16 bits, where both
// products (at most 255 * 255) fit, shifts each right by 8 and adds, exactly
// as the scalar formula does; byte 3 and key cells are then taken from the
// destination by mask. The scalar tails do the same per cell.
#include "reader/imaging/ViewAsm.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void FillCells(TCell Value, TCell* P, int32_t Count) {
    if (Count > 0) std::fill(P, P + Count, Value);
}

void CopyCells(const TCell* Src, TCell* Dst, int32_t Count) {
    if (Count > 0) std::memcpy(Dst, Src, size_t(Count) * sizeof(TCell));
}

void KeyedCopyCells(const TCell* Src, TCell* Dst, int32_t Count, TCell Key) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int32_t(Key));
    for (; i + 4 <= Count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        __m128i keep = _mm_cmpeq_epi32(s, key);
        int mask = _mm_movemask_epi8(keep);
        if (mask == 0xFFFF) continue; // all key: nothing to write
        __m128i* dp = reinterpret_cast<__m128i*>(Dst + i);
        if (mask == 0) {
            _mm_storeu_si128(dp, s);
            continue;
        }
        __m128i d = _mm_loadu_si128(dp);
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
    }
#endif
    for (; i < Count; ++i)
        if (Src[i] != Key) Dst[i] = Src[i];
}

static inline TCell BlendOne(TCell s, TCell d, uint32_t Level) {
    const uint32_t inv = 256 - Level;
    TCell r = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t db = (d >> shift) & 0xFF, sb = (s >> shift) & 0xFF;
        r |= (((db * Level) >> 8) + ((sb * inv) >> 8)) << shift;
    }
    return r;
}

void BlendCells(const TCell* Src, TCell* Dst, int32_t Count, uint8_t Level, TCell Key) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int32_t(Key));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lev = _mm_set1_epi16(int16_t(Level));
    const __m128i inv = _mm_set1_epi16(int16_t(256 - Level));
    const __m128i byte3 = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= Count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        __m128i keep = _mm_cmpeq_epi32(s, key);
        if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
        __m128i* dp = reinterpret_cast<__m128i*>(Dst + i);
        __m128i d = _mm_loadu_si128(dp);
        // Products are below 65536, so unsigned 16-bit lanes hold them.
        __m128i dlo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), lev), 8);
        __m128i dhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), lev), 8);
        __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), inv), 8);
        __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), inv), 8);
        __m128i mixed = _mm_packus_epi16(_mm_add_epi16(dlo, slo), _mm_add_epi16(dhi, shi));
        // Byte 3 and key cells come from the destination.
        __m128i fromDest = _mm_or_si128(keep, byte3);
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(fromDest, d),
                                          _mm_andnot_si128(fromDest, mixed)));
    }
#endif
    for (; i < Count; ++i)
        if (Src[i] != Key) Dst[i] = BlendOne(Src[i], Dst[i], Level);
}

void ReverseCells(TCell* P, int32_t Count) {
    if (Count > 1) std::reverse(P, P + Count);
}
