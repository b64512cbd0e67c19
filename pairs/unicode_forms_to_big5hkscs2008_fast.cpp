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
 * that character. ASCII runs go 32 units at a time where the CPU has AVX2,
 * and other characters eight at a time, a block at once or not at all.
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
#include "pairs/fast_path.h"

namespace
{

/* Each reader returns the length of the well-formed character at in (len >
 * 0 bytes) with its code point, or 0 for anything else. */
struct utf8_source {
    static constexpr size_t width = 1;
    static constexpr utf_byte_order order = utf_byte_order::big;
    // Each length has its own branch with a constant length, so that the
    // next character's position does not wait for this one's bytes.
    static size_t read(const unsigned char *in, size_t len, uint32_t *cp)
    {
        const uint32_t b0 = in[0];
        if (b0 < 0x80) {
            *cp = b0;
            return 1;
        }
        if ((b0 & 0xF0) == 0xE0) { // U+0800..U+FFFF: most CJK characters
            if (len < 3 || !is_trail(in[1]) || !is_trail(in[2]))
                return 0;
            const uint32_t u = (b0 & 0x0F) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return 0;
            *cp = u;
            return 3;
        }
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (len < 2 || !is_trail(in[1]))
                return 0;
            *cp = (b0 & 0x1F) << 6 | (in[1] & 0x3Fu);
            return 2;
        }
        if (b0 < 0xF0 || b0 > 0xF4 || len < 4 || !is_trail(in[1]) || !is_trail(in[2]) ||
            !is_trail(in[3]))
            return 0;
        const uint32_t u =
            (b0 & 0x07) << 18 | (in[1] & 0x3Fu) << 12 | (in[2] & 0x3Fu) << 6 | (in[3] & 0x3Fu);
        if (u < 0x10000 || u > 0x10FFFF)
            return 0;
        *cp = u;
        return 4;
    }
    static bool is_trail(unsigned char b) { return (b & 0xC0) == 0x80; }
};

template <utf_byte_order O> struct utf16_source {
    static constexpr size_t width = 2;
    static constexpr utf_byte_order order = O;
    static size_t read(const unsigned char *in, size_t len, uint32_t *cp)
    {
        if (len < 2)
            return 0;
        const uint32_t unit = load_code_unit<O, 2>(in);
        if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) {
            *cp = unit;
            return 2;
        }
        if (!is_high_surrogate(unit) || len < 4)
            return 0;
        const uint32_t low = load_code_unit<O, 2>(in + 2);
        if (!is_low_surrogate(low))
            return 0;
        *cp = 0x10000u + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
        return 4;
    }
};

template <utf_byte_order O> struct utf32_source {
    static constexpr size_t width = 4;
    static constexpr utf_byte_order order = O;
    static size_t read(const unsigned char *in, size_t len, uint32_t *cp)
    {
        if (len < 4)
            return 0;
        const uint32_t unit = load_code_unit<O, 4>(in);
        if (!is_unicode_scalar(unit))
            return 0;
        *cp = unit;
        return 4;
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

#if defined(__x86_64__)
/* For eight Big5 codes as 16-bit lanes, by which of them take two bytes (bit
 * k for code k): the shuffle that writes each two-byte code high byte first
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
            p.shuffle[two][n++] = 0x80; // zero: written, then overwritten or beyond the block
    }
    return p;
}
constexpr code_packing CODE_PACKING = make_code_packing();

/* A bit for each byte of v whose bits under mask equal value. */
ICV_AVX2 inline uint32_t bytes_where(__m256i v, int mask, int value)
{
    return (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_and_si256(v, _mm256_set1_epi8((char)mask)), _mm256_set1_epi8((char)value)));
}

/* Writes the Big5 codes of eight code points of at most U+10FFFF (lanes of
 * cp) to out (16 bytes of room, the bytes after the codes left as they
 * were), and sets *written:
 * true when every one has a code and no lane of bad is set. */
ICV_AVX2 inline bool encode_code_points(__m256i cp, __m256i bad, unsigned char *out,
                                        size_t *written)
{
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i block_no =
        _mm256_and_si256(_mm256_i32gather_epi32((const int *)big5hk2008_fast_encode_index,
                                                _mm256_srli_epi32(cp, FAST_ENCODE_SHIFT), 2),
                         low16);
    const __m256i entry =
        _mm256_or_si256(_mm256_slli_epi32(block_no, FAST_ENCODE_SHIFT),
                        _mm256_and_si256(cp, _mm256_set1_epi32((int)FAST_ENCODE_MASK)));
    const __m256i code = _mm256_and_si256(
        _mm256_i32gather_epi32((const int *)big5hk2008_fast_encode_blocks, entry, 2), low16);
    const __m256i unmapped = _mm256_cmpeq_epi32(code, _mm256_setzero_si256());
    const __m256i stop = _mm256_or_si256(unmapped, bad);
    if (!_mm256_testz_si256(stop, stop))
        return false;

    const __m128i codes16 =
        _mm_packus_epi32(_mm256_castsi256_si128(code), _mm256_extracti128_si256(code, 1));
    const unsigned two = (unsigned)_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(code, _mm256_set1_epi32(0x7F))));
    const __m128i packed =
        _mm_shuffle_epi8(codes16, _mm_load_si128((const __m128i *)CODE_PACKING.shuffle[two]));
    const size_t n = 8 + (size_t)__builtin_popcount(two);
    // The bytes after the codes keep what they held: they are beyond the output.
    const __m128i mine =
        _mm_cmpgt_epi8(_mm_set1_epi8((char)n),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    _mm_storeu_si128((__m128i *)out,
                     _mm_blendv_epi8(_mm_loadu_si128((const __m128i *)out), packed, mine));
    *written = n;
    return true;
}

/* Encodes the eight UTF-8 characters at in, when all are plain ones of one to
 * three bytes, to out, or 32 ASCII characters other than NUL: reads at most
 * 36 bytes, needs 32 bytes of room. Returns the bytes read (0: left to the
 * one-at-a-time loop, nothing meant written) and sets *written. */
[[maybe_unused]] ICV_AVX2 inline size_t encode_utf8_block(const unsigned char *in,
                                                          unsigned char *out, size_t *written)
{
    const __m256i v = _mm256_loadu_si256((const __m256i *)in);
    const uint32_t ascii = ~(uint32_t)_mm256_movemask_epi8(v);
    const uint32_t lead2 = bytes_where(v, 0xE0, 0xC0), lead3 = bytes_where(v, 0xF0, 0xE0);
    const uint32_t trail = bytes_where(v, 0xC0, 0x80);
    if (ascii == ~0u &&
        _mm256_testz_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_set1_epi8(-1))) {
        _mm256_storeu_si256((__m256i *)out, v); // 32 ASCII characters, no NUL
        *written = 32;
        return 32;
    }
    const uint32_t starts = ascii | lead2 | lead3;
    __m256i at;
    const unsigned end = first_eight_starts(starts, &at);
    if (end == 0)
        return 0;
    // Over the block's bytes no byte but leads and trails, and trail bytes
    // exactly after each lead: also after the block's last lead, which may
    // reach past the ninth start when its character is cut short.
    const uint32_t block = (1u << end) - 1;
    const uint64_t trails_wanted = (uint64_t)(lead2 | lead3) << 1 | (uint64_t)lead3 << 2;
    const uint64_t reach = ((uint64_t)1 << (end + 2)) - 1;
    if (((starts | trail) & block) != block || ((trail ^ trails_wanted) & reach) != 0)
        return 0;

    const __m256i g = gather_bytes(in, at);
    const __m256i low8 = _mm256_set1_epi32(0xFF), low6 = _mm256_set1_epi32(0x3F);
    const __m256i b0 = _mm256_and_si256(g, low8);
    const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(g, 8), low6);
    const __m256i b2 = _mm256_and_si256(_mm256_srli_epi32(g, 16), low6);
    const __m256i is3 = _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0xDF));
    const __m256i multi = _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0x7F));
    const __m256i cp2 =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b0, _mm256_set1_epi32(0x1F)), 6), b1);
    const __m256i cp3 = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b0, _mm256_set1_epi32(0x0F)), 12),
                        _mm256_slli_epi32(b1, 6)),
        b2);
    const __m256i cp = _mm256_blendv_epi8(_mm256_blendv_epi8(b0, cp2, multi), cp3, is3);
    // Overlong forms: the least code point of each length.
    const __m256i least = _mm256_blendv_epi8(_mm256_and_si256(multi, _mm256_set1_epi32(0x80)),
                                             _mm256_set1_epi32(0x800), is3);
    const __m256i overlong = _mm256_cmpgt_epi32(least, cp);

    if (!encode_code_points(cp, overlong, out, written))
        return 0;
    return end;
}

/* Encodes the eight W-byte units of order O at in, when all are plain
 * characters, to out: reads 8 * W bytes, needs 16 bytes of room. Returns the bytes read
 * (0: left to the one-at-a-time loop, nothing meant written) and sets
 * *written. A surrogate has no code, so neither half of a pair is plain. */
template <size_t W, utf_byte_order O>
ICV_AVX2 inline size_t encode_units_block(const unsigned char *in, unsigned char *out,
                                          size_t *written)
{
    __m256i cp, bad = _mm256_setzero_si256();
    if constexpr (W == 2) {
        __m128i u = _mm_loadu_si128((const __m128i *)in);
        if constexpr (O == utf_byte_order::big)
            u = _mm_shuffle_epi8(
                u, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        cp = _mm256_cvtepu16_epi32(u);
    } else {
        const __m256i u = load_units<4, O>(in);
        const __m256i top = _mm256_set1_epi32(0x10FFFF);
        bad = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(u, top), top),
                               _mm256_set1_epi8(-1));
        cp = _mm256_min_epu32(u, top); // looked up only where it is a code point
    }
    return encode_code_points(cp, bad, out, written) ? 8 * W : 0;
}
#endif

/* Converts plain characters from in until one is not plain or does not fit. */
template <class source, fast_kernel K>
__attribute__((always_inline)) inline void encode(const unsigned char *&in_pos,
                                                  const unsigned char *in_end,
                                                  unsigned char *&out_pos, unsigned char *out_end)
{
    // Local copies: stores through out could otherwise alias the callers' pointers.
    const unsigned char *in = in_pos;
    unsigned char *out = out_pos;
    constexpr size_t W = source::width;
    // Characters left to the one-at-a-time loop after a block that was not plain.
    unsigned singles = 0;
    while (in < in_end) {
#if defined(__x86_64__)
        if constexpr (K == fast_kernel::avx2) {
            if (singles == 0) {
                while (in_end - in >= 64 && out_end - out >= 32) {
                    size_t written = 0, read = 0;
                    if constexpr (W == 1) {
                        read = encode_utf8_block(in, out, &written);
                    } else if (narrow_ascii_avx2<W, source::order>(in, (size_t)(in_end - in) / W,
                                                                   out, 32) == 32) {
                        read = 32 * W, written = 32;
                    } else {
                        read = encode_units_block<W, source::order>(in, out, &written);
                    }
                    if (read == 0)
                        break;
                    in += read, out += written;
                }
                singles = 8;
            }
            singles--;
        }
#endif
        uint32_t cp = 0;
        const size_t n = source::read(in, (size_t)(in_end - in), &cp);
        if (n == 0)
            break;
        const uint32_t code = fast_encode_lookup(cp);
        if (code == 0)
            break;
        if (code < 0x80) {
            if (out == out_end)
                break;
            *out++ = (unsigned char)code;
            in += n;
            if (begins_ascii_block<W, source::order>(in, in_end)) {
                size_t run = 0;
#if defined(__x86_64__)
                if constexpr (K == fast_kernel::avx2)
                    run = narrow_ascii_avx2<W, source::order>(in, (size_t)(in_end - in) / W, out,
                                                              (size_t)(out_end - out));
#endif
                if constexpr (W == 1)
                    run += copy_ascii_swar(in + run, (size_t)(in_end - in) - run, out + run,
                                           (size_t)(out_end - out) - run);
                in += W * run, out += run;
            }
            continue;
        }
        if (out_end - out < 2)
            break;
        out[0] = (unsigned char)(code >> 8);
        out[1] = (unsigned char)code;
        out += 2, in += n;
    }
    in_pos = in;
    out_pos = out;
}

template <class source>
void encode_scalar(const unsigned char *&in, const unsigned char *in_end, unsigned char *&out,
                   unsigned char *out_end)
{
    encode<source, fast_kernel::scalar>(in, in_end, out, out_end);
}

template <class source>
#if defined(__x86_64__)
ICV_AVX2 void encode_avx2(const unsigned char *&in, const unsigned char *in_end,
                          unsigned char *&out, unsigned char *out_end)
{
    encode<source, fast_kernel::avx2>(in, in_end, out, out_end);
}
#else
const fast_loop encode_avx2 = encode_scalar<source>;
#endif

template <class source>
void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    run_fast_loop(st, encode_scalar<source>, encode_avx2<source>, inbuf, inbytesleft, outbuf,
                  outbytesleft);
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
