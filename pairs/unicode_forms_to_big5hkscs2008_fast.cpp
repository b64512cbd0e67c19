/*
 * Fast paths of the modules from a Unicode form (UTF-8, UTF-16BE/LE,
 * UTF-32BE/LE) to Big5-HKSCS:2008, one entry per form. A module's build
 * names its source codec (ICV_SOURCE_DESC) and links that form's entry
 * alone; without it every form's is linked. A plain character is a well-formed one whose code point
 * the fast encoding table maps (pairs/big5hkscs2008_fast_tables.h), which
 * holds exactly the codec's codes and leaves out NUL, U+FEFF and the letters
 * that begin a composition sequence. Anything else (ill-formed or cut-off
 * input, characters without a code) and lack of room for the next character
 * end the run there, and the engine's general pass takes over at exactly
 * that character. ASCII runs go 32 units at a time where the CPU has AVX2;
 * other characters go in blocks of three passes: code points (UTF-8 through
 * the transcoder of pairs/utf8_transcode.h; UTF-16 and UTF-32 units are
 * looked up as they are), scalar loads from the table into a buffer of
 * codes up to the first character that is not plain, and the codes packed
 * into bytes (pairs/fast_pack.h). A block holds only as many characters as
 * surely fit in the room left, so that where room runs short the run ends
 * at the first character that does not fit.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter, the
 * composition table of these pairs.
 */
#include <string.h>

#include "encodings/utf_common.h"
#include "generic_iconv/engine_internal.h"
#include "icv/big5hkscs2008.h"
#include "pairs/big5hkscs2008_fast_tables.h"
#include "pairs/fast_blocks.h"
#include "pairs/fast_pack.h"
#include "pairs/fast_path.h"
#include "pairs/utf8_transcode.h"

namespace
{

/* Most characters per block of the passes: the codes of a block are
 * looked up into a buffer of this many, then packed at once. The first block
 * of a run is smaller and each next one twice the last, up to that: long
 * blocks save the transcoder's start-up, short ones the work on characters
 * past one that ends the run, which text that keeps ending it would repeat. */
constexpr size_t FAST_BLOCK = 1024;
constexpr size_t FAST_FIRST_BLOCK = 64;

/* The W-byte unit of order O at p in one load (GCC does not merge the byte
 * loads of load_code_unit into one here). */
template <utf_byte_order O, size_t W> inline uint32_t unit_at(const unsigned char *p)
{
    if constexpr (W == 2) {
        uint16_t u;
        memcpy(&u, p, 2);
        return O == utf_byte_order::big ? __builtin_bswap16(u) : u;
    } else {
        uint32_t u;
        memcpy(&u, p, 4);
        return O == utf_byte_order::big ? __builtin_bswap32(u) : u;
    }
}

/* The code of a surrogate pair's character above U+FFFF, or 0 when the units
 * are no pair or its character is not plain. */
inline uint32_t surrogate_pair_code(uint32_t high, uint32_t low)
{
    if (!is_high_surrogate(high) || !is_low_surrogate(low))
        return 0;
    return fast_encode_supplementary(0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u));
}

/* The code of a code point from the flat BMP table, 0 above U+FFFF, without
 * a branch; the caller looks above U+FFFF where it gets 0. */
inline uint32_t flat_code(uint32_t cp)
{
    const uint32_t code = big5hk2008_fast_encode_bmp[cp & 0xFFFF];
    return cp >> 16 == 0 ? code : 0;
}

/* The first two passes over a block. Each source's lookup writes the codes
 * of the plain characters at in (up to end) to codes, at most max of them,
 * stopping before the first that is not plain; it returns the bytes those
 * took and sets *count. Fewer than max codes means the run ends there. */

/* Whether any of the n code points at cps is above U+FFFF or any of their
 * n codes is zero: the plain form, then the vector ones. */
inline bool any_to_check_scalar(const uint32_t *cps, const uint16_t *codes, size_t n)
{
    bool bad = false;
    for (size_t k = 0; k < n; k++)
        bad |= codes[k] == 0 || cps[k] > 0xFFFF;
    return bad;
}

#if defined(__x86_64__)
ICV_AVX2 inline bool any_to_check_avx2(const uint32_t *cps, const uint16_t *codes, size_t n)
{
    __m256i zero = _mm256_setzero_si256(), all = _mm256_setzero_si256();
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256i c = _mm256_loadu_si256((const __m256i *)(codes + k));
        zero = _mm256_or_si256(zero, _mm256_cmpeq_epi16(c, _mm256_setzero_si256()));
        all = _mm256_or_si256(all,
                              _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(cps + k)),
                                              _mm256_loadu_si256((const __m256i *)(cps + k + 8))));
    }
    return !_mm256_testz_si256(zero, zero) ||
           !_mm256_testz_si256(all, _mm256_set1_epi32(~0xFFFF)) ||
           any_to_check_scalar(cps + k, codes + k, n - k);
}

ICV_AVX512 inline bool any_to_check_avx512(const uint32_t *cps, const uint16_t *codes, size_t n)
{
    // The least code and the bits of all code points, then the last part
    // group by masked loads (its missing codes read as FFFF).
    __m512i least = _mm512_set1_epi16(-1), all = _mm512_setzero_si512();
    size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        least = _mm512_min_epu16(least, _mm512_loadu_si512(codes + k));
        all = _mm512_ternarylogic_epi32(all, _mm512_loadu_si512(cps + k),
                                        _mm512_loadu_si512(cps + k + 16), 0xFE);
    }
    if (k < n) {
        const __mmask32 lanes = ((__mmask32)1 << (n - k)) - 1;
        least = _mm512_min_epu16(least,
                                 _mm512_mask_loadu_epi16(_mm512_set1_epi16(-1), lanes, codes + k));
        all = _mm512_ternarylogic_epi32(
            all, _mm512_maskz_loadu_epi32((__mmask16)lanes, cps + k),
            _mm512_maskz_loadu_epi32((__mmask16)(lanes >> 16), cps + k + 16), 0xFE);
    }
    return _mm512_cmpeq_epi16_mask(least, _mm512_setzero_si512()) != 0 ||
           _mm512_test_epi32_mask(all, _mm512_set1_epi32(~0xFFFF)) != 0;
}
#endif

template <fast_passes P>
inline bool any_to_check(const uint32_t *cps, const uint16_t *codes, size_t n)
{
#if defined(__x86_64__)
    if constexpr (P == FAST_PASSES_AVX512)
        return any_to_check_avx512(cps, codes, n);
    if constexpr (P == FAST_PASSES_AVX2)
        return any_to_check_avx2(cps, codes, n);
#endif
    return any_to_check_scalar(cps, codes, n);
}

/* Code points by the UTF-8 transcoder of the passes' form, then the table:
 * every code point of the block looked up by its low 16 bits without a
 * branch (a branch per character on whether it is plain costs twice the
 * loads here), then checked at once, and only where one is above U+FFFF or
 * came out zero, the first such sought. */
struct utf8_source {
    static constexpr size_t width = 1;
    static constexpr utf_byte_order order = utf_byte_order::big;
    template <fast_passes P>
    static size_t lookup(const unsigned char *in, const unsigned char *end, uint16_t *codes,
                         size_t max, size_t *count)
    {
        uint32_t cps[FAST_BLOCK];
        size_t read = 0;
        const size_t n = utf8_transcoder_for(P).decode(in, (size_t)(end - in), cps, max, &read);
        size_t j = 0;
        for (; j + 8 <= n; j += 8) { // eight at a time: fewer steps of the loop itself
            for (size_t u = 0; u < 8; u++)
                codes[j + u] = big5hk2008_fast_encode_bmp[cps[j + u] & 0xFFFF];
        }
        for (; j < n; j++)
            codes[j] = big5hk2008_fast_encode_bmp[cps[j] & 0xFFFF];
        if (!any_to_check<P>(cps, codes, n)) {
            *count = n;
            return read;
        }
        size_t k = 0;
        for (;;) {
            for (; k < n; k++) {
                const uint32_t code = flat_code(cps[k]);
                if (code == 0)
                    break;
                codes[k] = (uint16_t)code;
            }
            if (k == n || cps[k] < 0x10000)
                break;
            const uint32_t code = fast_encode_supplementary(cps[k]);
            if (code == 0)
                break;
            codes[k++] = (uint16_t)code;
        }
        *count = k;
        if (k == n)
            return read;
        size_t bytes = 0; // those of the first k characters
        for (size_t i = 0; i < k; i++)
            bytes += 1 + (cps[i] >= 0x80) + (cps[i] >= 0x800) + (cps[i] >= 0x10000);
        return bytes;
    }
};

/* Units straight into the table: one code per unit but for surrogate pairs. */
template <utf_byte_order O> struct utf16_source {
    static constexpr size_t width = 2;
    static constexpr utf_byte_order order = O;
    template <fast_passes>
    static size_t lookup(const unsigned char *in, const unsigned char *end, uint16_t *codes,
                         size_t max, size_t *count)
    {
        const size_t units = (size_t)(end - in) / 2;
        size_t k = 0, i = 0; // codes written, units read
        for (;;) {
            const size_t steps = max - k < units - i ? max - k : units - i;
            size_t j = 0;
            for (; j < steps; j++) {
                const uint32_t code = big5hk2008_fast_encode_bmp[unit_at<O, 2>(in + 2 * (i + j))];
                if (code == 0)
                    break;
                codes[k + j] = (uint16_t)code;
            }
            k += j, i += j;
            if (j == steps || i + 1 == units)
                break;
            const uint32_t code =
                surrogate_pair_code(unit_at<O, 2>(in + 2 * i), unit_at<O, 2>(in + 2 * i + 2));
            if (code == 0)
                break;
            codes[k++] = (uint16_t)code;
            i += 2;
        }
        *count = k;
        return 2 * i;
    }
};

template <utf_byte_order O> struct utf32_source {
    static constexpr size_t width = 4;
    static constexpr utf_byte_order order = O;
    template <fast_passes>
    static size_t lookup(const unsigned char *in, const unsigned char *end, uint16_t *codes,
                         size_t max, size_t *count)
    {
        const size_t units = (size_t)(end - in) / 4;
        const size_t steps = max < units ? max : units;
        size_t k = 0;
        for (;;) {
            for (; k < steps; k++) {
                const uint32_t code = flat_code(unit_at<O, 4>(in + 4 * k));
                if (code == 0)
                    break;
                codes[k] = (uint16_t)code;
            }
            if (k == steps)
                break;
            const uint32_t u = unit_at<O, 4>(in + 4 * k);
            if (u < 0x10000 || u > 0x10FFFF)
                break;
            const uint32_t code = fast_encode_supplementary(u);
            if (code == 0)
                break;
            codes[k++] = (uint16_t)code;
        }
        *count = k;
        return 4 * k;
    }
};

// Composition sequences become a pinc, U+FEFF ends one however the input is cut.
#if defined(ICV_COMP_MODE)
static_assert(ICV_COMP_MODE == ICV_COMP_COMPOSE_UNCUT, "the modules of these pairs compose uncut");
#endif

bool fast_path_applies(const generic_iconv_state *st)
{
    return fast_path_handle_is_plain(st, ICV_COMP_COMPOSE_UNCUT) &&
           (st->comp_tab == NULL || st->comp_tab == unicode_comp_hk_tab);
}

/* The last pass in the passes' form. */
template <fast_passes P>
inline size_t pack_codes(const uint16_t *codes, size_t n, unsigned char *out)
{
#if defined(__x86_64__)
    if constexpr (P == FAST_PASSES_AVX512)
        return pack_codes_avx512(codes, n, out);
    if constexpr (P == FAST_PASSES_AVX2)
        return pack_codes_avx2(codes, n, out);
#endif
    return pack_codes_scalar(codes, n, out);
}

/* Converts plain characters from in until one is not plain or does not fit:
 * ASCII runs many units at a time, then a block of the three passes, again. */
template <class source, fast_passes P>
__attribute__((always_inline)) inline void encode(const unsigned char *&in_pos,
                                                  const unsigned char *in_end,
                                                  unsigned char *&out_pos, unsigned char *out_end)
{
    // Local copies: stores through out could otherwise alias the callers' pointers.
    const unsigned char *in = in_pos;
    unsigned char *out = out_pos;
    constexpr size_t W = source::width;
    uint16_t codes[FAST_BLOCK];
    size_t block = FAST_FIRST_BLOCK;
    while (in < in_end) {
        size_t run = 0;
#if defined(__x86_64__)
        if constexpr (P != FAST_PASSES_SCALAR)
            run = narrow_ascii_avx2<W, source::order>(in, (size_t)(in_end - in) / W, out,
                                                      (size_t)(out_end - out));
#endif
        if constexpr (W == 1)
            run += copy_ascii_swar(in + run, (size_t)(in_end - in) - run, out + run,
                                   (size_t)(out_end - out) - run);
        in += W * run, out += run;
        // As many characters as surely fit, or one that may.
        const size_t room = (size_t)(out_end - out);
        if (room == 0 || in == in_end)
            break;
        const size_t max = room >= 2 * block ? block : room >= 2 ? room / 2 : 1;
        size_t count = 0;
        const size_t read = source::template lookup<P>(in, in_end, codes, max, &count);
        if (count > 0 && room < 2 && codes[0] > 0xFF)
            break; // a two-byte code with room for one
        out += pack_codes<P>(codes, count, out);
        in += read;
        if (count < max)
            break;
        block = block < FAST_BLOCK ? 2 * block : FAST_BLOCK;
    }
    in_pos = in;
    out_pos = out;
}

template <class source>
void encode_scalar(const unsigned char *&in, const unsigned char *in_end, unsigned char *&out,
                   unsigned char *out_end)
{
    encode<source, FAST_PASSES_SCALAR>(in, in_end, out, out_end);
}

#if defined(__x86_64__)
template <class source>
ICV_AVX2 void encode_avx2(const unsigned char *&in, const unsigned char *in_end,
                          unsigned char *&out, unsigned char *out_end)
{
    encode<source, FAST_PASSES_AVX2>(in, in_end, out, out_end);
}

template <class source>
ICV_AVX512 void encode_avx512(const unsigned char *&in, const unsigned char *in_end,
                              unsigned char *&out, unsigned char *out_end)
{
    encode<source, FAST_PASSES_AVX512>(in, in_end, out, out_end);
}
#else
template <class source> const fast_loop encode_avx2 = encode_scalar<source>;
template <class source> const fast_loop encode_avx512 = encode_scalar<source>;
#endif

template <class source>
void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    run_fast_loop(st, encode_scalar<source>, encode_avx2<source>, encode_avx512<source>, inbuf,
                  inbytesleft, outbuf, outbytesleft);
}

// The reader of each source form, by its descriptor.
template <const encoding_desc &FROM> struct reader_of;
template <> struct reader_of<utf8_desc> {
    using type = utf8_source;
};
template <> struct reader_of<utf16be_desc> {
    using type = utf16_source<utf_byte_order::big>;
};
template <> struct reader_of<utf16le_desc> {
    using type = utf16_source<utf_byte_order::little>;
};
template <> struct reader_of<utf32be_desc> {
    using type = utf32_source<utf_byte_order::big>;
};
template <> struct reader_of<utf32le_desc> {
    using type = utf32_source<utf_byte_order::little>;
};

template <const encoding_desc &FROM>
const icv_fast_path from_form = {&FROM, &big5hk2008_desc, fast_path_applies,
                                 fast_path_run<typename reader_of<FROM>::type>};

} // namespace

#if defined(ICV_SOURCE_DESC)
ICV_LINK_FAST_PATHS(icv_fast_paths_unicode_forms_to_big5hkscs2008, &from_form<ICV_SOURCE_DESC>);
#else
ICV_LINK_FAST_PATHS(icv_fast_paths_unicode_forms_to_big5hkscs2008, &from_form<utf8_desc>,
                    &from_form<utf16be_desc>, &from_form<utf16le_desc>, &from_form<utf32be_desc>,
                    &from_form<utf32le_desc>);
#endif
