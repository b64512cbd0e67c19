/*
 * The UTF-8 transcoders of the block passes (pairs/utf8_transcode.h).
 */
#include "pairs/utf8_transcode.h"

#include <string.h>

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

inline bool is_trail(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

size_t decode_scalar(const unsigned char *in, size_t len, uint32_t *cps, size_t max, size_t *read)
{
    size_t i = 0, n = 0;
    while (n < max && i < len) {
        const uint32_t b0 = in[i];
        const size_t left = len - i;
        uint32_t cp;
        size_t l;
        if (b0 < 0x80) {
            cp = b0, l = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (left < 2 || !is_trail(in[i + 1]))
                break;
            cp = (b0 & 0x1F) << 6 | (in[i + 1] & 0x3Fu), l = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            if (left < 3 || !is_trail(in[i + 1]) || !is_trail(in[i + 2]))
                break;
            cp = (b0 & 0x0F) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu), l = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                break;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            if (left < 4 || !is_trail(in[i + 1]) || !is_trail(in[i + 2]) || !is_trail(in[i + 3]))
                break;
            cp = (b0 & 0x07) << 18 | (in[i + 1] & 0x3Fu) << 12 | (in[i + 2] & 0x3Fu) << 6 |
                 (in[i + 3] & 0x3Fu),
            l = 4;
            if (cp < 0x10000 || cp > 0x10FFFF)
                break;
        } else {
            break;
        }
        cps[n++] = cp;
        i += l;
    }
    *read = i;
    return n;
}

size_t encode_scalar(const uint32_t *cps, size_t n, unsigned char *out, size_t room,
                     size_t *written)
{
    size_t k = 0, o = 0;
    for (; k < n; k++) {
        const uint32_t cp = cps[k];
        if (cp < 0x80) {
            if (room - o < 1)
                break;
            out[o++] = (unsigned char)cp;
        } else if (cp < 0x800) {
            if (room - o < 2)
                break;
            out[o] = (unsigned char)(0xC0 | cp >> 6);
            out[o + 1] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 2;
        } else if (cp < 0x10000) {
            if (room - o < 3)
                break;
            out[o] = (unsigned char)(0xE0 | cp >> 12);
            out[o + 1] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[o + 2] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 3;
        } else {
            if (room - o < 4)
                break;
            out[o] = (unsigned char)(0xF0 | cp >> 18);
            out[o + 1] = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
            out[o + 2] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[o + 3] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 4;
        }
    }
    *written = o;
    return k;
}

constexpr utf8_transcoder SCALAR = {decode_scalar, encode_scalar};

#if defined(__x86_64__)

/* The lead and trail bytes of a 64-byte chunk, one bit per byte, and the
 * bytes that a well-formed character cannot start with or that make its
 * second byte matter. */
struct chunk_classes {
    uint64_t trail;      // 80..BF
    uint64_t two_plus;   // C0..FF: a lead of two bytes or more
    uint64_t three_plus; // E0..FF
    uint64_t four;       // F0..FF
    uint64_t bad_lead;   // C0, C1, F5..FF
    uint64_t e0, ed, f0, f4;
    uint64_t below_a0; // 80..9F
    uint64_t below_90; // 80..8F
};

/* Whether a lead that is a window's last byte makes, with the next window's
 * first byte, an overlong, a surrogate or a value above U+10FFFF. */
inline bool bad_second_after(const chunk_classes &c, unsigned lead, unsigned second)
{
    if (((c.e0 | c.ed | c.f0 | c.f4) >> 63) == 0)
        return false;
    return (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
           (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90);
}

/* The characters that start in a window of the input and what follows it. */
struct window_plan {
    uint64_t leads;   // their leads
    unsigned count;   // how many
    unsigned stop;    // 64, or where the output ran out: the lead of the first left
    uint64_t carried; // the trail bytes that begin the next window, of the last of them
    bool well_formed; // all of them: decoding may go on past them (or stop at stop)
};

/* Plans a window of which the bytes valid are the input's (the others read
 * as zeros), begun by the trail bytes carried of a character before it,
 * with room for room code points. Its characters are well formed when every
 * trail byte is one that a lead before it asks for, those that the last
 * characters ask for in the next window included (next_trail), no lead is one
 * that never starts a character and no second byte makes an overlong, a
 * surrogate or a value above U+10FFFF (bad_second_next: that of a lead that
 * is the window's last byte). When the room runs out first, only the
 * characters before stop count. */
inline window_plan plan_window(const chunk_classes &c, uint64_t carried, uint64_t valid,
                               size_t room, uint64_t next_trail, bool bad_second_next)
{
    window_plan w;
    w.leads = ~c.trail & valid;
    w.count = (unsigned)__builtin_popcountll(w.leads);
    const uint64_t wanted = c.two_plus << 1 | c.three_plus << 2 | c.four << 3 | carried;
    const uint64_t second = (c.e0 << 1 & c.below_a0) | (c.ed << 1 & c.trail & ~c.below_a0) |
                            (c.f0 << 1 & c.below_90) | (c.f4 << 1 & c.trail & ~c.below_90);
    if (w.count <= room) {
        w.stop = 64;
        w.carried = c.two_plus >> 63 | c.three_plus >> 62 | c.four >> 61;
        w.well_formed = (wanted ^ c.trail) == 0 && c.bad_lead == 0 && second == 0 &&
                        (w.carried & ~next_trail) == 0 && !bad_second_next;
        return w;
    }
    uint64_t after = w.leads;
    for (size_t k = 0; k < room; k++)
        after &= after - 1;
    w.stop = (unsigned)__builtin_ctzll(after);
    const uint64_t upto_stop = (uint64_t(2) << w.stop) - 1;
    w.leads &= (uint64_t(1) << w.stop) - 1;
    w.count = (unsigned)room;
    w.carried = 0;
    w.well_formed = ((wanted ^ c.trail) & upto_stop) == 0 && (c.bad_lead & w.leads) == 0 &&
                    (second & upto_stop) == 0;
    return w;
}

/* The masks of 32 bytes, one of the two halves of a chunk. */
struct half_classes {
    uint32_t trail, two_plus, three_plus, rare;
};

ICV_AVX2 inline uint32_t mask_of(__m256i m)
{
    return (uint32_t)_mm256_movemask_epi8(m);
}

/* The bytes equal to b, from b up and (as signed bytes, so only among
 * 80..FF) below b. */
ICV_AVX2 inline uint32_t equal(__m256i x, int b)
{
    return mask_of(_mm256_cmpeq_epi8(x, _mm256_set1_epi8((char)b)));
}

ICV_AVX2 inline uint32_t at_least(__m256i x, int b)
{
    return mask_of(_mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi8((char)b)), x));
}

ICV_AVX2 inline uint32_t trail_below(__m256i x, int b)
{
    return mask_of(_mm256_cmpgt_epi8(_mm256_set1_epi8((char)b), x));
}

ICV_AVX2 inline half_classes classes_avx2(__m256i x)
{
    const __m256i c0_c1 =
        _mm256_cmpeq_epi8(_mm256_and_si256(x, _mm256_set1_epi8(-2)), _mm256_set1_epi8((char)0xC0));
    const __m256i e0 = _mm256_cmpeq_epi8(x, _mm256_set1_epi8((char)0xE0));
    const __m256i ed = _mm256_cmpeq_epi8(x, _mm256_set1_epi8((char)0xED));
    const __m256i four = _mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi8((char)0xF0)), x);
    return {trail_below(x, 0xC0), at_least(x, 0xC0), at_least(x, 0xE0),
            mask_of(_mm256_or_si256(_mm256_or_si256(c0_c1, e0), _mm256_or_si256(ed, four)))};
}

/* The masks that only matter where a chunk has one of the rare bytes (C0,
 * C1, E0, ED, F0..FF). */
ICV_AVX2 inline void rare_classes_avx2(__m256i x, unsigned shift, chunk_classes *c)
{
    c->four |= (uint64_t)at_least(x, 0xF0) << shift;
    c->bad_lead |= (uint64_t)(equal(x, 0xC0) | equal(x, 0xC1) | at_least(x, 0xF5)) << shift;
    c->e0 |= (uint64_t)equal(x, 0xE0) << shift;
    c->ed |= (uint64_t)equal(x, 0xED) << shift;
    c->f0 |= (uint64_t)equal(x, 0xF0) << shift;
    c->f4 |= (uint64_t)equal(x, 0xF4) << shift;
    c->below_a0 |= (uint64_t)trail_below(x, 0xA0) << shift;
    c->below_90 |= (uint64_t)trail_below(x, 0x90) << shift;
}

ICV_AVX2 inline int load32(const unsigned char *p)
{
    int x;
    memcpy(&x, p, 4);
    return x;
}

/* The four bytes from the lowest lead of *leads, which it takes off (past
 * the last lead, bytes 64..67). */
ICV_AVX2 inline int take_lead(const unsigned char *chunk, uint64_t *leads)
{
    const int x = load32(chunk + _tzcnt_u64(*leads));
    *leads = _blsr_u64(*leads);
    return x;
}

/* The next eight characters of a chunk (fewer when *leads runs out: the
 * others are garbage), to code points: the four bytes from each lead, the
 * lead highest, assembled as a four-byte character (bytes pair into 12 bits,
 * pairs into 24, the lead's own bits above the trails') and moved down by
 * the length the lead gives. Takes their leads off *leads; reads at most 68
 * bytes of the chunk. */
ICV_AVX2 inline __m256i code_points_avx2(const unsigned char *chunk, uint64_t *leads)
{
    // Inserted one by one: eight stores read back as a vector would wait
    // for the stores to retire.
    uint64_t l = *leads;
    __m128i low = _mm_cvtsi32_si128(take_lead(chunk, &l));
    low = _mm_insert_epi32(low, take_lead(chunk, &l), 1);
    low = _mm_insert_epi32(low, take_lead(chunk, &l), 2);
    low = _mm_insert_epi32(low, take_lead(chunk, &l), 3);
    __m128i high = _mm_cvtsi32_si128(take_lead(chunk, &l));
    high = _mm_insert_epi32(high, take_lead(chunk, &l), 1);
    high = _mm_insert_epi32(high, take_lead(chunk, &l), 2);
    high = _mm_insert_epi32(high, take_lead(chunk, &l), 3);
    *leads = l;
    const __m256i lead_first =
        _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                            _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    const __m256i bytes = _mm256_and_si256(lead_first, _mm256_set1_epi32((int)0xFF3F3F3F));
    const __m256i pairs = _mm256_maddubs_epi16(bytes, _mm256_set1_epi16(0x4001));
    const __m256i all = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x10000001));
    // Lead nibbles 0..7 -> 0, C..F -> 4..7.
    const __m256i kind = _mm256_sub_epi32(
        _mm256_max_epu32(_mm256_srli_epi32(bytes, 28), _mm256_set1_epi32(8)), _mm256_set1_epi32(8));
    const __m256i shift =
        _mm256_permutevar8x32_epi32(_mm256_setr_epi32(18, 0, 0, 0, 12, 12, 6, 0), kind);
    const __m256i bits = _mm256_permutevar8x32_epi32(
        _mm256_setr_epi32(0x7F, 0, 0, 0, 0x7FF, 0x7FF, 0xFFFF, 0x1FFFFF), kind);
    return _mm256_and_si256(_mm256_srlv_epi32(all, shift), bits);
}

/* Windows at fixed offsets, each giving the characters that start in it,
 * so that no window waits for where the one before ended, while 68 bytes
 * are left (each character is read four bytes at a time from its lead, the
 * leads past the last from byte 64); the plain form does the rest, from
 * the first window that is not well formed (and stops in it) or the end. */
ICV_AVX2 size_t decode_avx2(const unsigned char *in, size_t len, uint32_t *cps, size_t max,
                            size_t *read)
{
    size_t at = 0, n = 0, i;
    uint64_t carried = 0; // the trail bytes that begin the window, of a character before it
    for (;;) {
        i = at + (size_t)__builtin_popcountll(carried);
        if (len - at < 68 || n == max)
            break;
        const __m256i lo = _mm256_loadu_si256((const __m256i *)(in + at));
        const __m256i hi = _mm256_loadu_si256((const __m256i *)(in + at + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(lo, hi)) == 0 && max - n >= 64) {
            for (int k = 0; k < 8; k++) {
                const __m128i eight = _mm_loadl_epi64((const __m128i *)(in + at + 8 * k));
                _mm256_storeu_si256((__m256i *)(cps + n + 8 * k), _mm256_cvtepu8_epi32(eight));
            }
            at += 64, n += 64;
            continue;
        }
        const half_classes l = classes_avx2(lo), h = classes_avx2(hi);
        chunk_classes c = {};
        c.trail = l.trail | (uint64_t)h.trail << 32;
        c.two_plus = l.two_plus | (uint64_t)h.two_plus << 32;
        c.three_plus = l.three_plus | (uint64_t)h.three_plus << 32;
        if ((l.rare | h.rare) != 0) {
            rare_classes_avx2(lo, 0, &c);
            rare_classes_avx2(hi, 32, &c);
        }
        const unsigned char *next = in + at + 64;
        const uint64_t next_trail = (uint64_t)is_trail(next[0]) | (uint64_t)is_trail(next[1]) << 1 |
                                    (uint64_t)is_trail(next[2]) << 2;
        const window_plan w = plan_window(c, carried, ~uint64_t(0), max - n, next_trail,
                                          bad_second_after(c, in[at + 63], next[0]));
        if (!w.well_formed)
            break;
        uint64_t leads = w.leads;
        for (unsigned done = 0; done < w.count; done += 8) {
            const __m256i cp = code_points_avx2(in + at, &leads);
            if (max - n - done >= 8)
                _mm256_storeu_si256((__m256i *)(cps + n + done), cp);
            else
                _mm256_maskstore_epi32(
                    (int *)(cps + n + done),
                    _mm256_cmpgt_epi32(_mm256_set1_epi32((int)(w.count - done)),
                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
                    cp);
        }
        n += w.count;
        if (w.stop < 64) {
            i = at + w.stop;
            break;
        }
        carried = w.carried, at += 64;
    }
    size_t rest;
    n += decode_scalar(in + i, len - i, cps + n, max - n, &rest);
    *read = i + rest;
    return n;
}

/* The 256 ways four code points of a 128-bit lane can have lengths, each
 * indexed by the low bits of the lengths less one, lane by lane, then their
 * high bits: the shuffle that packs their UTF-8 bytes (the lead at the low
 * byte of each lane) and the bytes they take. */
struct packing {
    uint8_t shuffle[16];
    uint8_t bytes;
};

constexpr std::array<packing, 256> make_packings()
{
    std::array<packing, 256> table{};
    for (unsigned index = 0; index < 256; index++) {
        packing &p = table[index];
        unsigned o = 0;
        for (unsigned lane = 0; lane < 4; lane++) {
            const unsigned length = 1 + (index >> lane & 1) + 2 * (index >> (4 + lane) & 1);
            for (unsigned b = 0; b < length; b++)
                p.shuffle[o++] = (uint8_t)(4 * lane + b);
        }
        p.bytes = (uint8_t)o;
        for (; o < 16; o++)
            p.shuffle[o] = 0x80;
    }
    return table;
}

constexpr std::array<packing, 256> PACKINGS = make_packings();

/* The UTF-8 bytes of eight code points, one code point in each 32-bit lane,
 * the lead in its low byte, the unused bytes zero; and the lengths less one.
 * A code point of length L is moved up by 6 * (4 - L) bits so that all are
 * cut as four-byte characters, then marked with its lead's and trails' high
 * bits. */
ICV_AVX2 inline __m256i utf8_lanes_avx2(__m256i cp, __m256i *length_less_one)
{
    const __m256i minus_longer =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7F)),
                                          _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0x7FF))),
                         _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0xFFFF)));
    const __m256i index = _mm256_sub_epi32(_mm256_setzero_si256(), minus_longer);
    const __m256i shift =
        _mm256_permutevar8x32_epi32(_mm256_setr_epi32(18, 12, 6, 0, 0, 0, 0, 0), index);
    const __m256i marks = _mm256_permutevar8x32_epi32(
        _mm256_setr_epi32(0, 0x80C0, 0x8080E0, (int)0x808080F0, 0, 0, 0, 0), index);
    const __m256i x = _mm256_sllv_epi32(cp, shift);
    const __m256i b0 = _mm256_srli_epi32(x, 18);
    const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi32(0x3F00));
    const __m256i b2 = _mm256_and_si256(_mm256_slli_epi32(x, 10), _mm256_set1_epi32(0x3F0000));
    const __m256i b3 = _mm256_and_si256(_mm256_slli_epi32(x, 24), _mm256_set1_epi32(0x3F000000));
    *length_less_one = index;
    return _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3)),
                           marks);
}

/* Eight code points to UTF-8 at out: writes 32 bytes, of which the first
 * ones (returned) are the characters'. */
ICV_AVX2 inline size_t encode_eight_avx2(__m256i cp, unsigned char *out)
{
    if (_mm256_testz_si256(cp, _mm256_set1_epi32(~0x7F))) {
        const __m256i words = _mm256_packus_epi32(cp, cp);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i eight =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64((__m128i *)out, eight);
        return 8;
    }
    __m256i length_less_one;
    const __m256i utf8 = utf8_lanes_avx2(cp, &length_less_one);
    const unsigned low =
        (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(length_less_one, 31)));
    const unsigned high =
        (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(length_less_one, 30)));
    const packing &first = PACKINGS[(low & 0xF) | (high & 0xF) << 4];
    const packing &second = PACKINGS[low >> 4 | (high & 0xF0)];
    const __m128i a = _mm_shuffle_epi8(_mm256_castsi256_si128(utf8),
                                       _mm_loadu_si128((const __m128i *)first.shuffle));
    const __m128i b = _mm_shuffle_epi8(_mm256_extracti128_si256(utf8, 1),
                                       _mm_loadu_si128((const __m128i *)second.shuffle));
    _mm_storeu_si128((__m128i *)out, a);
    _mm_storeu_si128((__m128i *)(out + first.bytes), b);
    return first.bytes + second.bytes;
}

/* ASCII 32 code points at a time, then eight at a time (the two lanes are
 * stored 16 bytes each, the second over the first's unused bytes) into a
 * staging buffer, of which only the characters' bytes are copied out: a
 * store past them would write beyond the output; the plain form does the
 * rest. */
ICV_AVX2 size_t encode_avx2(const uint32_t *cps, size_t n, unsigned char *out, size_t room,
                            size_t *written)
{
    size_t k = 0, o = 0;
    while (n - k >= 32 && room - o >= 32) {
        const __m256i a = _mm256_loadu_si256((const __m256i *)(cps + k));
        const __m256i b = _mm256_loadu_si256((const __m256i *)(cps + k + 8));
        const __m256i c = _mm256_loadu_si256((const __m256i *)(cps + k + 16));
        const __m256i d = _mm256_loadu_si256((const __m256i *)(cps + k + 24));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (!_mm256_testz_si256(any, _mm256_set1_epi32(~0x7F)))
            break;
        // Packing works within 128-bit lanes: four code points of each input
        // in each lane, put back in order by 32-bit groups.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(
            (__m256i *)(out + o),
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
        k += 32, o += 32;
    }
    constexpr size_t STAGED = 128; // code points per copy
    unsigned char stage[4 * STAGED + 32];
    while (n - k >= 8) {
        const size_t end = k + ((n - k < STAGED ? n - k : STAGED) & ~(size_t)7);
        size_t s = 0, j = k;
        for (; j < end; j += 8)
            s += encode_eight_avx2(_mm256_loadu_si256((const __m256i *)(cps + j)), stage + s);
        if (s > room - o)
            break; // the plain form writes what fits
        memcpy(out + o, stage, s);
        k = j, o += s;
    }
    size_t rest;
    k += encode_scalar(cps + k, n - k, out + o, room - o, &rest);
    *written = o + rest;
    return k;
}

/* GCC 12 takes the intrinsics' deliberately undefined registers (the
 * sources of their unmasked forms) for uninitialised variables. */
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/* The bytes equal to b and those from b up. */
ICV_AVX512 inline uint64_t equal(__m512i x, int b)
{
    return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8((char)b));
}

ICV_AVX512 inline uint64_t at_least(__m512i x, int b)
{
    return _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8((char)b));
}

ICV_AVX512 inline chunk_classes classes_avx512(__m512i x)
{
    const uint64_t trail = _mm512_cmplt_epi8_mask(x, _mm512_set1_epi8((char)0xC0));
    const uint64_t two_plus = at_least(x, 0xC0);
    const uint64_t three_plus = at_least(x, 0xE0);
    const uint64_t rare = _mm512_cmpeq_epi8_mask(_mm512_and_si512(x, _mm512_set1_epi8(-2)),
                                                 _mm512_set1_epi8((char)0xC0)) |
                          equal(x, 0xE0) | equal(x, 0xED) | at_least(x, 0xF0);
    if (rare == 0)
        return {trail, two_plus, three_plus, 0, 0, 0, 0, 0, 0, 0, 0};
    return {trail,
            two_plus,
            three_plus,
            at_least(x, 0xF0),
            equal(x, 0xC0) | equal(x, 0xC1) | at_least(x, 0xF5),
            equal(x, 0xE0),
            equal(x, 0xED),
            equal(x, 0xF0),
            equal(x, 0xF4),
            trail & ~(uint64_t)at_least(x, 0xA0),
            trail & ~(uint64_t)at_least(x, 0x90)};
}

/* Sixteen of the characters that start in a 64-byte window to code points:
 * the four bytes from each lead (from the next window too, where the last
 * characters end), the lead highest, assembled as a four-byte character
 * (bytes pair into 12 bits, pairs into 24, the lead's own bits above the
 * trails') and moved down by the length the lead gives. */
ICV_AVX512 inline __m512i code_points_avx512(__m512i window, __m512i next, __m512i lead_offsets,
                                             int group)
{
    const __m512i spread = _mm512_add_epi8(
        _mm512_set1_epi8((char)(16 * group)),
        _mm512_set_epi8(15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11,
                        11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5,
                        5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0));
    const __m512i from_lead = _mm512_add_epi8(_mm512_permutexvar_epi8(spread, lead_offsets),
                                              _mm512_set1_epi32(0x00010203));
    const __m512i bytes = _mm512_and_si512(_mm512_permutex2var_epi8(window, from_lead, next),
                                           _mm512_set1_epi32((int)0xFF3F3F3F));
    const __m512i pairs = _mm512_maddubs_epi16(bytes, _mm512_set1_epi16(0x4001));
    const __m512i all = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x10000001));
    const __m512i nibble = _mm512_srli_epi32(bytes, 28);
    const __m512i shift = _mm512_permutexvar_epi32(
        nibble, _mm512_setr_epi32(18, 18, 18, 18, 18, 18, 18, 18, 0, 0, 0, 0, 12, 12, 6, 0));
    const __m512i bits = _mm512_permutexvar_epi32(
        nibble, _mm512_setr_epi32(0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0x7FF,
                                  0x7FF, 0xFFFF, 0x1FFFFF));
    return _mm512_and_si512(_mm512_srlv_epi32(all, shift), bits);
}

/* The 64 bytes at in of which avail are the input's; the others read as
 * zeros, by a masked load that touches nothing past the input. */
ICV_AVX512 inline __m512i load_window(const unsigned char *in, size_t avail)
{
    if (avail >= 64)
        return _mm512_loadu_si512(in);
    return _mm512_maskz_loadu_epi8(_bzhi_u64(~uint64_t(0), (unsigned)avail), in);
}

/* The input in 64-byte windows at fixed offsets, each giving the characters
 * that start in it, their last bytes read from the next window, so that no
 * window waits for where the one before ended. A window that is not well
 * formed goes to the plain form, which stops in it. */
ICV_AVX512 size_t decode_avx512(const unsigned char *in, size_t len, uint32_t *cps, size_t max,
                                size_t *read)
{
    const __m512i offsets = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    size_t at = 0, n = 0, i;
    uint64_t carried = 0; // the trail bytes that begin the window, of a character before it
    __m512i window = load_window(in, len);
    for (;;) {
        if (at >= len) { // no character of the last window went on past it
            i = len;
            break;
        }
        i = at + (size_t)__builtin_popcountll(carried);
        if (n == max)
            break;
        const size_t avail = len - at;
        const __m512i next = load_window(in + at + 64, avail > 64 ? avail - 64 : 0);
        if (avail >= 64 && max - n >= 64 && _mm512_movepi8_mask(window) == 0) {
            _mm512_storeu_si512(cps + n, _mm512_cvtepu8_epi32(_mm512_castsi512_si128(window)));
            _mm512_storeu_si512(cps + n + 16,
                                _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(window, 1)));
            _mm512_storeu_si512(cps + n + 32,
                                _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(window, 2)));
            _mm512_storeu_si512(cps + n + 48,
                                _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(window, 3)));
            at += 64, n += 64, window = next;
            continue;
        }
        const chunk_classes c = classes_avx512(window);
        const uint64_t next_trail = _mm512_cmplt_epi8_mask(next, _mm512_set1_epi8((char)0xC0));
        const uint64_t valid = _bzhi_u64(~uint64_t(0), avail >= 64 ? 64 : (unsigned)avail);
        const bool bad_second_next = avail > 64 && bad_second_after(c, in[at + 63], in[at + 64]);
        const window_plan w = plan_window(c, carried, valid, max - n, next_trail, bad_second_next);
        if (!w.well_formed)
            break;
        const __m512i lead_offsets = _mm512_maskz_compress_epi8(w.leads, offsets);
        for (unsigned g = 0; 16 * g < w.count; g++) {
            const unsigned here = w.count - 16 * g < 16 ? w.count - 16 * g : 16;
            _mm512_mask_storeu_epi32(cps + n + 16 * g, (__mmask16)_bzhi_u32(0xFFFF, here),
                                     code_points_avx512(window, next, lead_offsets, (int)g));
        }
        n += w.count;
        if (w.stop < 64) {
            i = at + w.stop;
            break;
        }
        carried = w.carried, at += 64, window = next;
    }
    size_t rest;
    n += decode_scalar(in + i, len - i, cps + n, max - n, &rest);
    *read = i + rest;
    return n;
}

/* As utf8_lanes_avx2, sixteen code points (the same layout, the bytes cut
 * apart another way). */
ICV_AVX512 inline __m512i utf8_lanes_avx512(__m512i cp)
{
    const __mmask16 two = _mm512_cmpgt_epu32_mask(cp, _mm512_set1_epi32(0x7F));
    const __mmask16 three = _mm512_cmpgt_epu32_mask(cp, _mm512_set1_epi32(0x7FF));
    const __mmask16 four = _mm512_cmpgt_epu32_mask(cp, _mm512_set1_epi32(0xFFFF));
    __m512i shift = _mm512_set1_epi32(18), marks = _mm512_setzero_si512();
    shift = _mm512_mask_mov_epi32(shift, two, _mm512_set1_epi32(12));
    marks = _mm512_mask_mov_epi32(marks, two, _mm512_set1_epi32(0x80C0));
    shift = _mm512_mask_mov_epi32(shift, three, _mm512_set1_epi32(6));
    marks = _mm512_mask_mov_epi32(marks, three, _mm512_set1_epi32(0x8080E0));
    shift = _mm512_mask_mov_epi32(shift, four, _mm512_setzero_si512());
    marks = _mm512_mask_mov_epi32(marks, four, _mm512_set1_epi32((int)0x808080F0));
    // Each byte cut from its bits by one multishift: bits 18, 12, 6 and 0 up
    // of each 32-bit lane, the lead's 7 bits, the trails' 6 kept.
    const __m512i x = _mm512_sllv_epi32(cp, shift);
    const __m512i cut = _mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x20262C3200060C12), x);
    return _mm512_ternarylogic_epi32(cut, _mm512_set1_epi32(0x3F3F3F7F), marks, 0xEA);
}

/* Sixteen code points at a time, the last of them read by a masked load, their
 * bytes packed and stored by masks; a block whose bytes do not fit goes to
 * the plain form, which stops in it. */
ICV_AVX512 size_t encode_avx512(const uint32_t *cps, size_t n, unsigned char *out, size_t room,
                                size_t *written)
{
    constexpr uint64_t LEADS = 0x1111111111111111u; // a lane's low byte is always used
    size_t k = 0, o = 0;
    while (n - k >= 64 && room - o >= 64) {
        const __m512i a = _mm512_loadu_si512(cps + k), b = _mm512_loadu_si512(cps + k + 16);
        const __m512i c = _mm512_loadu_si512(cps + k + 32), d = _mm512_loadu_si512(cps + k + 48);
        const __m512i any = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
        if (_mm512_test_epi32_mask(any, _mm512_set1_epi32(~0x7F)) != 0)
            break;
        _mm_storeu_si128((__m128i *)(out + o), _mm512_cvtepi32_epi8(a));
        _mm_storeu_si128((__m128i *)(out + o + 16), _mm512_cvtepi32_epi8(b));
        _mm_storeu_si128((__m128i *)(out + o + 32), _mm512_cvtepi32_epi8(c));
        _mm_storeu_si128((__m128i *)(out + o + 48), _mm512_cvtepi32_epi8(d));
        k += 64, o += 64;
    }
    while (k < n) {
        const size_t here = n - k < 16 ? n - k : 16;
        const __m512i cp =
            _mm512_maskz_loadu_epi32((__mmask16)_bzhi_u32(0xFFFF, (unsigned)here), cps + k);
        const __m512i utf8 = utf8_lanes_avx512(cp);
        const uint64_t used = (_mm512_test_epi8_mask(utf8, utf8) | LEADS) &
                              _bzhi_u64(~uint64_t(0), (unsigned)(4 * here));
        const size_t bytes = (size_t)__builtin_popcountll(used);
        if (bytes > room - o)
            break;
        _mm512_mask_storeu_epi8(out + o, _bzhi_u64(~uint64_t(0), (unsigned)bytes),
                                _mm512_maskz_compress_epi8(used, utf8));
        k += here, o += bytes;
    }
    size_t rest;
    k += encode_scalar(cps + k, n - k, out + o, room - o, &rest);
    *written = o + rest;
    return k;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

constexpr utf8_transcoder AVX2 = {decode_avx2, encode_avx2};
constexpr utf8_transcoder AVX512 = {decode_avx512, encode_avx512};

#endif

} // namespace

const utf8_transcoder &utf8_transcoder_for(fast_passes passes)
{
    switch (passes) {
#if defined(__x86_64__)
    case FAST_PASSES_AVX2:
        return AVX2;
    case FAST_PASSES_AVX512:
        return AVX512;
#endif
    default:
        (void)passes;
        return SCALAR;
    }
}
