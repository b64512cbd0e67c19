/*
 * What the fast paths between the Unicode forms and Big5-HKSCS:2008 share:
 * the ASCII runs that a kernel moves many units at a time, and the run of a
 * kernel's loop, in the form (plain, AVX2 or AVX-512) chosen when the library
 * was loaded
 * (pairs/fast_kernel.cpp).
 */
#ifndef ICV_PAIRS_FAST_BLOCKS_H
#define ICV_PAIRS_FAST_BLOCKS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encodings/utf_common.h"
#include "icv/generic_iconv.h"
#include "pairs/fast_kernel.h"
#include "pairs/fast_path.h"

namespace
{

constexpr uint64_t SWAR_ONES = 0x0101010101010101u;
constexpr uint64_t SWAR_HIGHS = 0x8080808080808080u;

/* Eight bytes with a high bit set in each byte that is NUL or not ASCII;
 * the lowest marked byte is exact (a borrow only runs upward from a NUL). */
inline uint64_t swar_stops(uint64_t x)
{
    return (((x - SWAR_ONES) & ~x) | x) & SWAR_HIGHS;
}

/* Copies ASCII bytes other than NUL eight at a time while both sides have
 * room for eight; returns the bytes copied. */
inline size_t copy_ascii_swar(const unsigned char *in, size_t in_len, unsigned char *out,
                              size_t room)
{
    size_t done = 0;
    while (in_len - done >= 8 && room - done >= 8) {
        uint64_t x;
        memcpy(&x, in + done, 8);
        if (swar_stops(x) != 0)
            break;
        memcpy(out + done, &x, 8);
        done += 8;
    }
    return done;
}

/* Whether the units at in begin an ASCII run worth a block copy: for bytes,
 * eight ASCII bytes other than NUL; for wider units, one such unit. */
template <size_t W, utf_byte_order O>
inline bool begins_ascii_block(const unsigned char *in, const unsigned char *end)
{
    if constexpr (W == 1) {
        if (end - in < 8)
            return false;
        uint64_t x;
        memcpy(&x, in, 8);
        return swar_stops(x) == 0;
    } else {
        if ((size_t)(end - in) < W)
            return false;
        uint32_t u = 0;
        for (size_t i = 0; i < W; i++)
            u = u << 8 | in[O == utf_byte_order::big ? i : W - 1 - i];
        return u - 1 < 0x7F;
    }
}

#if defined(__x86_64__)

/* -1 in each byte that is NUL or not ASCII. */
ICV_AVX2 inline __m256i stop_bytes(__m256i v)
{
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()),
                           _mm256_cmpgt_epi8(_mm256_setzero_si256(), v));
}

/* -1 in each W-byte unit (already in the lane's order) that is not 1..7F. */
template <size_t W> ICV_AVX2 inline __m256i non_ascii_units(__m256i v)
{
    const __m256i one = W == 2 ? _mm256_set1_epi16(1) : _mm256_set1_epi32(1);
    const __m256i top = W == 2 ? _mm256_set1_epi16(0x7E) : _mm256_set1_epi32(0x7E);
    __m256i minus = W == 2 ? _mm256_sub_epi16(v, one) : _mm256_sub_epi32(v, one);
    // unsigned minus > 0x7E: max(minus, 0x7E) != 0x7E
    __m256i capped = W == 2 ? _mm256_max_epu16(minus, top) : _mm256_max_epu32(minus, top);
    __m256i ok = W == 2 ? _mm256_cmpeq_epi16(capped, top) : _mm256_cmpeq_epi32(capped, top);
    return _mm256_xor_si256(ok, _mm256_set1_epi8(-1));
}

/* 32 bytes of W-byte units of order O, as units in little-endian lanes. */
template <size_t W, utf_byte_order O> ICV_AVX2 inline __m256i load_units(const unsigned char *p)
{
    __m256i v = _mm256_loadu_si256((const __m256i *)p);
    if constexpr (O == utf_byte_order::big && W == 2)
        v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12,
                                                    15, 14, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10,
                                                    13, 12, 15, 14));
    if constexpr (O == utf_byte_order::big && W == 4)
        v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14,
                                                    13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8,
                                                    15, 14, 13, 12));
    return v;
}

/* Narrows ASCII units other than NUL (W bytes each, order O) to bytes, 32 at
 * a time while both sides have room for 32; returns the units narrowed. */
template <size_t W, utf_byte_order O>
ICV_AVX2 size_t narrow_ascii_avx2(const unsigned char *in, size_t units, unsigned char *out,
                                  size_t room)
{
    size_t done = 0;
    while (units - done >= 32 && room - done >= 32) {
        const unsigned char *p = in + W * done;
        __m256i bytes;
        if constexpr (W == 1) {
            bytes = _mm256_loadu_si256((const __m256i *)p);
            if (!_mm256_testz_si256(stop_bytes(bytes), stop_bytes(bytes)))
                break;
        } else if constexpr (W == 2) {
            __m256i a = load_units<2, O>(p), b = load_units<2, O>(p + 32);
            __m256i bad = _mm256_or_si256(non_ascii_units<2>(a), non_ascii_units<2>(b));
            if (!_mm256_testz_si256(bad, bad))
                break;
            bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        } else {
            __m256i a = load_units<4, O>(p), b = load_units<4, O>(p + 32);
            __m256i c = load_units<4, O>(p + 64), d = load_units<4, O>(p + 96);
            __m256i bad =
                _mm256_or_si256(_mm256_or_si256(non_ascii_units<4>(a), non_ascii_units<4>(b)),
                                _mm256_or_si256(non_ascii_units<4>(c), non_ascii_units<4>(d)));
            if (!_mm256_testz_si256(bad, bad))
                break;
            __m256i ab = _mm256_packus_epi32(a, b), cd = _mm256_packus_epi32(c, d);
            bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd),
                                                _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        }
        _mm256_storeu_si256((__m256i *)(out + done), bytes);
        done += 32;
    }
    return done;
}

/* Widens ASCII bytes other than NUL to W-byte units of order O, 32 at a time
 * while both sides have room for 32; returns the bytes widened. */
template <size_t W, utf_byte_order O>
ICV_AVX2 size_t widen_ascii_avx2(const unsigned char *in, size_t len, unsigned char *out,
                                 size_t room_units)
{
    size_t done = 0;
    while (len - done >= 32 && room_units - done >= 32) {
        __m256i v = _mm256_loadu_si256((const __m256i *)(in + done));
        if (!_mm256_testz_si256(stop_bytes(v), stop_bytes(v)))
            break;
        unsigned char *p = out + W * done;
        if constexpr (W == 1) {
            _mm256_storeu_si256((__m256i *)p, v);
        } else {
            for (int q = 0; q < (int)W; q++) {
                __m128i part =
                    W == 2 ? (q == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1))
                           : _mm_loadl_epi64((const __m128i *)(in + done + 8 * q));
                __m256i units = W == 2 ? _mm256_cvtepu8_epi16(part) : _mm256_cvtepu8_epi32(part);
                if constexpr (O == utf_byte_order::big)
                    units = W == 2 ? _mm256_slli_epi16(units, 8) : _mm256_slli_epi32(units, 24);
                _mm256_storeu_si256((__m256i *)(p + 32 * q), units);
            }
        }
        done += 32;
    }
    return done;
}

#endif

/* A kernel's loop: converts plain characters from in until one is not plain
 * or does not fit, advancing both pointers. */
using fast_loop = void (*)(const unsigned char *&in, const unsigned char *in_end,
                           unsigned char *&out, unsigned char *out_end);

/* The fast path's run: the chosen form of the loop over the call's buffers. */
inline void run_fast_loop(generic_iconv_state *st, fast_loop scalar, fast_loop avx2,
                          fast_loop avx512, char **inbuf, size_t *inbytesleft, char **outbuf,
                          size_t *outbytesleft)
{
    const unsigned char *in = (const unsigned char *)*inbuf;
    unsigned char *out = (unsigned char *)*outbuf;
    const fast_passes passes = fast_passes_in_use();
    fast_loop loop = passes == FAST_PASSES_AVX512 ? avx512
                     : passes == FAST_PASSES_AVX2 ? avx2
                                                  : scalar;
    loop(in, in + *inbytesleft, out, out + *outbytesleft);
    commit_fast_run(st, in, out, inbuf, inbytesleft, outbuf, outbytesleft);
}

} // namespace

#endif
