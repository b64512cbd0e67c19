/*
 * Packing of Big5 codes into bytes, the last pass of the fast paths that
 * encode Big5: a code above FF is written as two bytes, high byte first, and
 * any other (ASCII) as its one byte. Every form relies on what the fast
 * encoding table holds (pairs/big5hkscs2008_fast_tables.h): a code's low byte
 * is never zero and its high byte is zero exactly when the code is one byte,
 * so packing is dropping the zero bytes of the codes written high byte first.
 *
 * Each form writes exactly the bytes of the n codes at out and returns how
 * many; the caller gives room for 2 * n bytes. Each reads the n codes alone.
 */
#ifndef ICV_PAIRS_FAST_PACK_H
#define ICV_PAIRS_FAST_PACK_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pairs/fast_kernel.h"

namespace
{

/* Codes per step of the AVX2 form. */
inline constexpr size_t FAST_PACK_GROUP = 8;

inline size_t pack_codes_scalar(const uint16_t *codes, size_t n, unsigned char *out)
{
    if (n == 0)
        return 0;
    // Without a branch on the code's width, which mixed text would mispredict:
    // both bytes go out, the second overwritten next when the code is one byte.
    size_t o = 0;
    for (size_t k = 0; k + 1 < n; k++) {
        const unsigned code = codes[k], two = code > 0xFF;
        out[o] = (unsigned char)(code >> (8 * two));
        out[o + 1] = (unsigned char)code;
        o += 1 + two;
    }
    // The last code's bytes alone.
    const unsigned last = codes[n - 1];
    if (last > 0xFF)
        out[o++] = (unsigned char)(last >> 8);
    out[o++] = (unsigned char)last;
    return o;
}

#if defined(__x86_64__)
/* For eight codes as 16-bit lanes, by which of them take two bytes (bit k
 * for code k): the shuffle that writes each two-byte code high byte first
 * and each one-byte code as its low byte alone, packed. */
struct code_packing {
    alignas(16) unsigned char shuffle[256][16];
};
constexpr code_packing make_code_packing()
{
    code_packing p{};
    for (unsigned two = 0; two < 256; two++) {
        unsigned n = 0;
        for (unsigned k = 0; k < 8; k++) {
            if (two >> k & 1)
                p.shuffle[two][n++] = (unsigned char)(2 * k + 1);
            p.shuffle[two][n++] = (unsigned char)(2 * k);
        }
        while (n < 16)
            p.shuffle[two][n++] = 0x80;
    }
    return p;
}
inline constexpr code_packing CODE_PACKING = make_code_packing();

ICV_AVX2 inline size_t pack_codes_avx2(const uint16_t *codes, size_t n, unsigned char *out)
{
    size_t o = 0;
    for (size_t k = 0; k < n; k += FAST_PACK_GROUP) {
        const size_t in_group = n - k < FAST_PACK_GROUP ? n - k : FAST_PACK_GROUP;
        __m128i v;
        if (in_group == FAST_PACK_GROUP) {
            v = _mm_loadu_si128((const __m128i *)(codes + k));
        } else {
            alignas(16) uint16_t part[FAST_PACK_GROUP] = {}; // zero codes: no bytes
            memcpy(part, codes + k, 2 * in_group);
            v = _mm_load_si128((const __m128i *)part);
        }
        const __m128i one_byte = _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), _mm_setzero_si128());
        const unsigned two =
            ~(unsigned)_mm_movemask_epi8(_mm_packs_epi16(one_byte, one_byte)) & 0xFFu;
        const __m128i packed =
            _mm_shuffle_epi8(v, _mm_load_si128((const __m128i *)CODE_PACKING.shuffle[two]));
        const size_t bytes = in_group + (size_t)__builtin_popcount(two);
        if (k + 2 * FAST_PACK_GROUP <= n) {
            // The next group is whole: its eight bytes or more overwrite
            // what this store writes past this group's own.
            _mm_storeu_si128((__m128i *)(out + o), packed);
        } else {
            // The last two groups: their bytes alone.
            alignas(16) unsigned char last[16];
            _mm_store_si128((__m128i *)last, packed);
            memcpy(out + o, last, bytes);
        }
        o += bytes;
    }
    return o;
}

ICV_AVX512 inline size_t pack_codes_avx512(const uint16_t *codes, size_t n, unsigned char *out)
{
    const __m512i high_first = _mm512_set_epi64(
        0x0E0F0C0D0A0B0809, 0x0607040502030001, 0x0E0F0C0D0A0B0809, 0x0607040502030001,
        0x0E0F0C0D0A0B0809, 0x0607040502030001, 0x0E0F0C0D0A0B0809, 0x0607040502030001);
    size_t o = 0;
    for (size_t k = 0; k < n; k += 32) {
        const __mmask32 lanes = n - k >= 32 ? ~(__mmask32)0 : ((__mmask32)1 << (n - k)) - 1;
        const __m512i v =
            _mm512_shuffle_epi8(_mm512_maskz_loadu_epi16(lanes, codes + k), high_first);
        const __mmask64 kept = _mm512_test_epi8_mask(v, v);
        const unsigned bytes = (unsigned)__builtin_popcountll(kept);
        const __mmask64 store = bytes == 64 ? ~(__mmask64)0 : ((__mmask64)1 << bytes) - 1;
        _mm512_mask_storeu_epi8(out + o, store, _mm512_maskz_compress_epi8(kept, v));
        o += bytes;
    }
    return o;
}
#endif

} // namespace

#endif
