/*
 * Packing code points into fixed-width units: the last pass of the fast
 * paths that decode to UTF-16, UCS-2 and UTF-32, after a pass of table reads
 * has written a batch of code points. One function per form of the block
 * passes (pairs/fast_kernel.h); all write the same bytes. And the plain
 * form's widening of ASCII runs.
 */
#ifndef ICV_PAIRS_CODE_POINT_PACKING_H
#define ICV_PAIRS_CODE_POINT_PACKING_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encodings/utf_common.h"
#include "pairs/fast_blocks.h"

namespace
{

/* Writes the n code points at cps as W-byte units of order O at out (n * W
 * bytes, nothing beyond). For W == 2 every code point is at most U+FFFF. */
template <size_t W, utf_byte_order O>
inline void pack_code_points_plain(const uint32_t *cps, size_t n, unsigned char *out)
{
    for (size_t k = 0; k < n; k++) {
        uint32_t unit = cps[k];
        if constexpr (W == 4 && O == utf_byte_order::big &&
                      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
            unit = __builtin_bswap32(unit); // one store: GCC does not merge the byte stores here
            memcpy(out + 4 * k, &unit, 4);
        } else {
            store_code_unit<O, W>(out + W * k, unit);
        }
    }
}

/* Widens ASCII bytes other than NUL to W-byte units of order O, eight at a
 * time while both sides have room for eight; returns the bytes widened. */
template <size_t W, utf_byte_order O>
inline size_t widen_ascii_swar(const unsigned char *in, size_t len, unsigned char *out,
                               size_t room_units)
{
    size_t done = 0;
    while (len - done >= 8 && room_units - done >= 8) {
        uint64_t x;
        memcpy(&x, in + done, 8);
        if (swar_stops(x) != 0)
            break;
        for (size_t k = 0; k < 8; k++)
            store_code_unit<O, W>(out + W * (done + k), in[done + k]);
        done += 8;
    }
    return done;
}

#if defined(__x86_64__)
template <size_t W, utf_byte_order O>
ICV_AVX2 inline void pack_code_points_avx2(const uint32_t *cps, size_t n, unsigned char *out)
{
    size_t k = 0;
    if constexpr (W == 2) {
        for (; n - k >= 16; k += 16) {
            const __m256i a = _mm256_loadu_si256((const __m256i *)(cps + k));
            const __m256i b = _mm256_loadu_si256((const __m256i *)(cps + k + 8));
            __m256i units = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
            if constexpr (O == utf_byte_order::big)
                units = _mm256_shuffle_epi8(
                    units, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                            0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
            _mm256_storeu_si256((__m256i *)(out + 2 * k), units);
        }
    } else {
        for (; n - k >= 8; k += 8) {
            __m256i units = _mm256_loadu_si256((const __m256i *)(cps + k));
            if constexpr (O == utf_byte_order::big)
                units = _mm256_shuffle_epi8(
                    units, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                            2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
            _mm256_storeu_si256((__m256i *)(out + 4 * k), units);
        }
    }
    pack_code_points_plain<W, O>(cps + k, n - k, out + W * k);
}

/* The bytes of 32 code points' low halves, in order O, from a (the first
 * 16) and b: byte indices for vpermt2b, 64 and above naming b's bytes. */
template <utf_byte_order O> ICV_AVX512 inline __m512i low_halves_index()
{
    alignas(64) static constexpr unsigned char lo_first[64] = {
        0,  1,  4,   5,   8,   9,   12,  13,  16,  17,  20,  21,  24,  25,  28,  29,
        32, 33, 36,  37,  40,  41,  44,  45,  48,  49,  52,  53,  56,  57,  60,  61,
        64, 65, 68,  69,  72,  73,  76,  77,  80,  81,  84,  85,  88,  89,  92,  93,
        96, 97, 100, 101, 104, 105, 108, 109, 112, 113, 116, 117, 120, 121, 124, 125};
    const __m512i index = _mm512_load_si512((const void *)lo_first);
    if constexpr (O == utf_byte_order::big) // swap each pair: 4k, 4k+1 -> 4k+1, 4k
        return _mm512_xor_si512(index, _mm512_set1_epi16(0x0101));
    return index;
}

template <size_t W, utf_byte_order O>
ICV_AVX512 inline void pack_code_points_avx512(const uint32_t *cps, size_t n, unsigned char *out)
{
    if constexpr (W == 2) {
        const __m512i index = low_halves_index<O>();
        for (size_t k = 0; k < n; k += 32) {
            const size_t left = n - k < 32 ? n - k : 32;
            const __mmask32 take = (__mmask32)((1ull << left) - 1);
            const __m512i a = _mm512_maskz_loadu_epi32((__mmask16)take, cps + k);
            const __m512i b = _mm512_maskz_loadu_epi32((__mmask16)(take >> 16), cps + k + 16);
            const __m512i units = _mm512_permutex2var_epi8(a, index, b);
            _mm512_mask_storeu_epi16(out + 2 * k, take, units);
        }
    } else {
        for (size_t k = 0; k < n; k += 16) {
            const size_t left = n - k < 16 ? n - k : 16;
            const __mmask16 take = (__mmask16)((1u << left) - 1);
            __m512i units = _mm512_maskz_loadu_epi32(take, cps + k);
            if constexpr (O == utf_byte_order::big)
                units = _mm512_shuffle_epi8(
                    units, _mm512_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3, 12,
                                           13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13,
                                           14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14,
                                           15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
            _mm512_mask_storeu_epi32(out + 4 * k, take, units);
        }
    }
}
#endif

} // namespace

#endif
