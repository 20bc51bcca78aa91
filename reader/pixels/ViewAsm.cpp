// Row routines. Fill and copy are plain block operations (the C library's
// memset/memcpy paths). The keyed copy and the blend work on whole vectors
// of cells without branching on the key: a 32-bit compare against the key
// gives a per-cell mask, and the result takes key cells (and, for the
// blend, byte 3) from the destination by mask. Glyph pictures alternate key
// and ink in short runs, so a branch per vector would mispredict often;
// the select costs less than the misses. The blend widens bytes to 16-bit
// lanes, where both products (at most 255 * 255) fit, shifts each right by
// 8 and adds, exactly as the scalar formula does: with the byte placed in
// the high half of a lane, the high half of the product with Level is
// (b * 256 * Level) >> 16 = (b * Level) >> 8. With x86-64 the AVX2
// versions are chosen at run time when the processor has AVX2; the scalar
// tails do the same per cell.
#include "reader/pixels/ViewAsm.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define EBOOK_AVX2 1
#endif

void FillCells(TCell Value, TCell* P, int32_t Count) {
    if (Count > 0) std::fill(P, P + Count, Value);
}

void CopyCells(const TCell* Src, TCell* Dst, int32_t Count) {
    if (Count > 0) std::memcpy(Dst, Src, size_t(Count) * sizeof(TCell));
}

namespace {

inline TCell BlendOne(TCell s, TCell d, uint32_t Level) {
    const uint32_t inv = 256 - Level;
    TCell r = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t db = (d >> shift) & 0xFF, sb = (s >> shift) & 0xFF;
        r |= (((db * Level) >> 8) + ((sb * inv) >> 8)) << shift;
    }
    return r;
}

void KeyedTail(const TCell* Src, TCell* Dst, int32_t From, int32_t Count, TCell Key) {
    for (int32_t i = From; i < Count; ++i)
        if (Src[i] != Key) Dst[i] = Src[i];
}

void BlendTail(const TCell* Src, TCell* Dst, int32_t From, int32_t Count, uint8_t Level,
               TCell Key) {
    for (int32_t i = From; i < Count; ++i)
        if (Src[i] != Key) Dst[i] = BlendOne(Src[i], Dst[i], Level);
}

#if defined(__SSE2__)
void KeyedSse2(const TCell* Src, TCell* Dst, int32_t Count, TCell Key) {
    const __m128i key = _mm_set1_epi32(int32_t(Key));
    int32_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        __m128i* dp = reinterpret_cast<__m128i*>(Dst + i);
        const __m128i keep = _mm_cmpeq_epi32(s, key);
        const __m128i d = _mm_loadu_si128(dp);
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
    }
    KeyedTail(Src, Dst, i, Count, Key);
}

void BlendSse2(const TCell* Src, TCell* Dst, int32_t Count, uint8_t Level, TCell Key) {
    const __m128i key = _mm_set1_epi32(int32_t(Key));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lev = _mm_set1_epi16(int16_t(Level));
    const __m128i inv = _mm_set1_epi16(int16_t(256 - Level));
    const __m128i byte3 = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= Count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        __m128i* dp = reinterpret_cast<__m128i*>(Dst + i);
        const __m128i d = _mm_loadu_si128(dp);
        const __m128i dlo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), lev);
        const __m128i dhi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), lev);
        const __m128i slo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), inv);
        const __m128i shi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), inv);
        const __m128i mixed = _mm_packus_epi16(_mm_add_epi16(dlo, slo), _mm_add_epi16(dhi, shi));
        const __m128i fromDest = _mm_or_si128(_mm_cmpeq_epi32(s, key), byte3);
        _mm_storeu_si128(
            dp, _mm_or_si128(_mm_and_si128(fromDest, d), _mm_andnot_si128(fromDest, mixed)));
    }
    BlendTail(Src, Dst, i, Count, Level, Key);
}
#endif

#if defined(EBOOK_AVX2)
__attribute__((target("avx2"))) void KeyedAvx2(const TCell* Src, TCell* Dst, int32_t Count,
                                               TCell Key) {
    const __m256i key = _mm256_set1_epi32(int32_t(Key));
    int32_t i = 0;
    for (; i + 8 <= Count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
        __m256i* dp = reinterpret_cast<__m256i*>(Dst + i);
        const __m256i keep = _mm256_cmpeq_epi32(s, key);
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(s, _mm256_loadu_si256(dp), keep));
    }
    KeyedTail(Src, Dst, i, Count, Key);
}

__attribute__((target("avx2"))) void BlendAvx2(const TCell* Src, TCell* Dst, int32_t Count,
                                               uint8_t Level, TCell Key) {
    const __m256i key = _mm256_set1_epi32(int32_t(Key));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lev = _mm256_set1_epi16(int16_t(Level));
    const __m256i inv = _mm256_set1_epi16(int16_t(256 - Level));
    const __m256i byte3 = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= Count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
        __m256i* dp = reinterpret_cast<__m256i*>(Dst + i);
        const __m256i d = _mm256_loadu_si256(dp);
        // In-lane unpack and pack undo each other, so cell order holds.
        const __m256i dlo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), lev);
        const __m256i dhi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), lev);
        const __m256i slo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), inv);
        const __m256i shi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), inv);
        const __m256i mixed =
            _mm256_packus_epi16(_mm256_add_epi16(dlo, slo), _mm256_add_epi16(dhi, shi));
        const __m256i fromDest = _mm256_or_si256(_mm256_cmpeq_epi32(s, key), byte3);
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(mixed, d, fromDest));
    }
    BlendTail(Src, Dst, i, Count, Level, Key);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void KeyedCopyCells(const TCell* Src, TCell* Dst, int32_t Count, TCell Key) {
#if defined(EBOOK_AVX2)
    if (HasAvx2()) return KeyedAvx2(Src, Dst, Count, Key);
#endif
#if defined(__SSE2__)
    KeyedSse2(Src, Dst, Count, Key);
#else
    KeyedTail(Src, Dst, 0, Count, Key);
#endif
}

void BlendCells(const TCell* Src, TCell* Dst, int32_t Count, uint8_t Level, TCell Key) {
#if defined(EBOOK_AVX2)
    if (HasAvx2()) return BlendAvx2(Src, Dst, Count, Level, Key);
#endif
#if defined(__SSE2__)
    BlendSse2(Src, Dst, Count, Level, Key);
#else
    BlendTail(Src, Dst, 0, Count, Level, Key);
#endif
}

void ReverseCells(TCell* P, int32_t Count) {
    if (Count > 1) std::reverse(P, P + Count);
}
