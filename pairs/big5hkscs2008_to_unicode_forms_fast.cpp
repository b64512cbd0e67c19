/*
 * Fast paths of the modules from Big5-HKSCS:2008 to a Unicode form (UTF-8,
 * UTF-16BE/LE, UTF-32BE/LE, UCS-2BE), one entry per form. A module's build
 * names its target codec (ICV_TARGET_DESC) and links that form's entry
 * alone; without it every form's is linked. A plain character is an ASCII byte other than
 * NUL, or a two-byte code that the fast decoding table maps
 * (pairs/big5hkscs2008_fast_tables.h), which holds exactly the codec's code
 * points and leaves out the four codes that stand for two code points, whose
 * expansion stays the general pass's. Anything else (a byte that begins no
 * code, a code without a character, a cut-off lead byte, a code point the
 * target form cannot hold) and lack of room for the next character end the
 * run there, and the engine's general pass takes over at exactly that
 * character. ASCII runs go 32 bytes at a time where the CPU has AVX2. Other
 * text goes in batches: scalar table reads into a buffer of code points,
 * which the fixed-width forms pack with SIMD (AVX2 or AVX-512) and UTF-8
 * encodes with the transcoder in use (pairs/utf8_transcode.h); gathered
 * table reads cost several times the scalar loads here.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter,
 * expansion mode, and for UCS-2 the target's state
 * already set up by an earlier write.
 */
#include <string.h>

#include <algorithm>
#include <type_traits>

#include "encodings/UCS-2.h"
#include "encodings/utf_common.h"
#include "generic_iconv/engine_internal.h"
#include "pairs/big5hkscs2008_fast_tables.h"
#include "pairs/fast_blocks.h"
#include "pairs/code_point_packing.h"
#include "pairs/fast_path.h"
#include "pairs/utf8_transcode.h"

namespace
{

/* The form of each target: its unit's width and order, the largest code
 * point a batch packs (pairs/code_point_packing.h), and a writer of one character.
 * Each writer puts a code point of 1..U+10FFFF at out when it fits before
 * end and the form holds it; false otherwise, nothing written. */
struct utf8_target {
    static constexpr size_t width = 1;
    static constexpr uint32_t batch_limit = 0x10FFFF;
    static constexpr utf_byte_order order = utf_byte_order::big;
    static bool write(unsigned char *&out, unsigned char *end, uint32_t cp)
    {
        const size_t room = (size_t)(end - out);
        if (cp < 0x800) {
            if (cp < 0x80) {
                if (room < 1)
                    return false;
                *out++ = (unsigned char)cp;
                return true;
            }
            if (room < 2)
                return false;
            out[0] = (unsigned char)(0xC0 | cp >> 6);
            out[1] = (unsigned char)(0x80 | (cp & 0x3F));
            out += 2;
        } else if (cp < 0x10000) {
            if (room < 3)
                return false;
            out[0] = (unsigned char)(0xE0 | cp >> 12);
            out[1] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[2] = (unsigned char)(0x80 | (cp & 0x3F));
            out += 3;
        } else {
            if (room < 4)
                return false;
            out[0] = (unsigned char)(0xF0 | cp >> 18);
            out[1] = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
            out[2] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[3] = (unsigned char)(0x80 | (cp & 0x3F));
            out += 4;
        }
        return true;
    }
};

template <utf_byte_order O> struct utf16_target {
    static constexpr size_t width = 2;
    static constexpr uint32_t batch_limit = 0xFFFF; // a surrogate pair goes alone
    static constexpr utf_byte_order order = O;
    static bool write(unsigned char *&out, unsigned char *end, uint32_t cp)
    {
        const size_t room = (size_t)(end - out);
        if (cp < 0x10000) {
            if (room < 2)
                return false;
            store_code_unit<O, 2>(out, cp);
            out += 2;
            return true;
        }
        if (room < 4)
            return false;
        store_code_unit<O, 2>(out, 0xD800u | (cp - 0x10000u) >> 10);
        store_code_unit<O, 2>(out + 2, 0xDC00u | (cp & 0x3FFu));
        out += 4;
        return true;
    }
};

template <utf_byte_order O> struct utf32_target {
    static constexpr size_t width = 4;
    static constexpr uint32_t batch_limit = 0x10FFFF;
    static constexpr utf_byte_order order = O;
    static bool write(unsigned char *&out, unsigned char *end, uint32_t cp)
    {
        if (end - out < 4)
            return false;
        store_code_unit<O, 4>(out, cp);
        out += 4;
        return true;
    }
};

/* UCS-2 holds U+0001..U+FFFD without the surrogates, which Big5 never gives. */
struct ucs2_target {
    static constexpr size_t width = 2;
    static constexpr uint32_t batch_limit = 0xFFFD;
    static constexpr utf_byte_order order = utf_byte_order::big;
    static bool write(unsigned char *&out, unsigned char *end, uint32_t cp)
    {
        if (cp >= 0xFFFE || end - out < 2)
            return false;
        store_code_unit<utf_byte_order::big, 2>(out, cp);
        out += 2;
        return true;
    }
};

template <class target> bool target_is_set_up(const generic_iconv_state *st)
{
    if constexpr (std::is_same_v<target, ucs2_target>) {
        const void *udata = st->to_enc_udata;
        return udata != NULL && (((const ucs2_udata *)udata)->state & UCS2_SETUP_MASK) != 0;
    }
    return true;
}

#if defined(ICV_COMP_MODE)
static_assert(ICV_COMP_MODE == ICV_COMP_EXPAND, "the modules of these pairs expand");
#endif

template <class target> bool fast_path_applies(const generic_iconv_state *st)
{
    return fast_path_handle_is_plain(st, ICV_COMP_EXPAND) && target_is_set_up<target>(st);
}

/* The bytes a window of table reads covers, and so the most characters it
 * holds. */
constexpr size_t WINDOW = 64;

/* The bytes of 80..FF among the 64 at in, one bit each (bit i: in[i]). */
inline uint64_t high_bytes_swar(const unsigned char *in)
{
    uint64_t high = 0;
    for (size_t i = 0; i < 8; i++) {
        uint64_t x;
        memcpy(&x, in + 8 * i, 8);
        // gathers the eight high bits into the top byte, the first byte's lowest
        high |= ((x & SWAR_HIGHS) * 0x0002040810204081u >> 56) << (8 * i);
    }
    return high;
}

#if defined(__x86_64__)
ICV_AVX2 inline uint64_t high_bytes_avx2(const unsigned char *in)
{
    const uint32_t lo = (uint32_t)_mm256_movemask_epi8(_mm256_loadu_si256((const __m256i *)in));
    const uint32_t hi =
        (uint32_t)_mm256_movemask_epi8(_mm256_loadu_si256((const __m256i *)(in + 32)));
    return lo | (uint64_t)hi << 32;
}

ICV_AVX512 inline uint64_t high_bytes_avx512(const unsigned char *in)
{
    return _mm512_movepi8_mask(_mm512_loadu_si512((const void *)in));
}
#endif

template <fast_passes K>
__attribute__((always_inline)) inline uint64_t high_bytes(const unsigned char *in)
{
#if defined(__x86_64__)
    if constexpr (K == FAST_PASSES_AVX512)
        return high_bytes_avx512(in);
    if constexpr (K == FAST_PASSES_AVX2)
        return high_bytes_avx2(in);
#endif
    return high_bytes_swar(in);
}

/* The code point of the plain character at p (ASCII or lead:trail; reads
 * two bytes), or 0 for NUL and codes the table leaves out. Lead bytes and
 * ASCII bytes alike load a table entry, so that a mix of the two costs no
 * mispredicted branches. */
inline uint32_t code_point_at(const unsigned char *p)
{
    uint32_t b0, index;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t both;
    memcpy(&both, p, 2);
    b0 = both & 0xFFu;
    index = __builtin_bswap16(both) & 0x7FFFu;
#else
    b0 = p[0];
    index = (b0 & 0x7F) << 8 | p[1];
#endif
    const uint32_t entry = big5hk2008_fast_decode_tab[index];
    // a select by mask: compilers turn the conditional form into a branch
    const uint32_t lead = 0u - (b0 >> 7);
    return (entry & lead) | (b0 & ~lead);
}

/* Whether a batch leaves cp to the one-at-a-time step: NUL, a code the
 * table leaves out, or beyond the batch's forms. */
template <uint32_t limit> inline bool stops_batch(uint32_t cp)
{
    return cp - 1 >= limit;
}

/* The index of the first of the n code points at cps that stops a batch, or
 * n. */
template <uint32_t limit> inline size_t first_stop_plain(const uint32_t *cps, size_t n)
{
    size_t k = 0;
    while (k < n && !stops_batch<limit>(cps[k]))
        k++;
    return k;
}

#if defined(__x86_64__)
template <uint32_t limit> ICV_AVX2 inline size_t first_stop_avx2(const uint32_t *cps, size_t n)
{
    size_t k = 0;
    for (; n - k >= 8; k += 8) {
        const __m256i v = _mm256_loadu_si256((const __m256i *)(cps + k));
        // code points are below 2^31: the signed comparison is exact
        const __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi32(v, _mm256_setzero_si256()),
                                             _mm256_cmpgt_epi32(v, _mm256_set1_epi32((int)limit)));
        const uint32_t bits = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(stop));
        if (bits != 0)
            return k + (size_t)__builtin_ctz(bits);
    }
    return k + first_stop_plain<limit>(cps + k, n - k);
}

template <uint32_t limit> ICV_AVX512 inline size_t first_stop_avx512(const uint32_t *cps, size_t n)
{
    for (size_t k = 0; k < n; k += 16) {
        const __mmask16 take = (__mmask16)((1u << (n - k < 16 ? n - k : 16)) - 1);
        const __m512i v = _mm512_maskz_loadu_epi32(take, cps + k);
        const __mmask16 stop = _mm512_mask_cmpge_epu32_mask(
            take, _mm512_sub_epi32(v, _mm512_set1_epi32(1)), _mm512_set1_epi32((int)limit));
        if (stop != 0)
            return k + (size_t)__builtin_ctz(stop);
    }
    return n;
}
#endif

template <uint32_t limit, fast_passes K>
__attribute__((always_inline)) inline size_t first_stop(const uint32_t *cps, size_t n)
{
#if defined(__x86_64__)
    if constexpr (K == FAST_PASSES_AVX512)
        return first_stop_avx512<limit>(cps, n);
    if constexpr (K == FAST_PASSES_AVX2)
        return first_stop_avx2<limit>(cps, n);
#endif
    return first_stop_plain<limit>(cps, n);
}

/* A window's bytes, split for the table reads with SIMD: at each byte the
 * table index of the character it would begin, 0 at an ASCII byte (entry 0,
 * for 80 00, is no code: the differential tests see it), and the ASCII
 * bytes, 0 at the others. Then each character costs its loop two small
 * loads, a table load and a store, whatever its kind. */
struct split_window {
    alignas(32) uint16_t index[WINDOW];
    alignas(32) unsigned char ascii[WINDOW];
};

#if defined(__x86_64__)
ICV_AVX2 inline void split_avx2(const unsigned char *in, split_window &w)
{
    for (size_t part = 0; part < WINDOW; part += 32) {
        const __m256i b0 = _mm256_loadu_si256((const __m256i *)(in + part));
        const __m256i b1 = _mm256_loadu_si256((const __m256i *)(in + part + 1));
        const __m256i lead = _mm256_cmpgt_epi8(_mm256_setzero_si256(), b0);
        _mm256_store_si256((__m256i *)(w.ascii + part), _mm256_andnot_si256(lead, b0));
        // bytes 0-7, 16-23 | 8-15, 24-31: the unpacks then give 0-15 and 16-31
        const __m256i hi = _mm256_permute4x64_epi64(
            _mm256_and_si256(_mm256_and_si256(b0, lead), _mm256_set1_epi8(0x7F)), 0xD8);
        const __m256i lo = _mm256_permute4x64_epi64(_mm256_and_si256(b1, lead), 0xD8);
        _mm256_store_si256((__m256i *)(w.index + part), _mm256_unpacklo_epi8(lo, hi));
        _mm256_store_si256((__m256i *)(w.index + part + 16), _mm256_unpackhi_epi8(lo, hi));
    }
}
#endif

/* The code points of the characters that start at the set bits of starts
 * (not 0) of a split window, 0 for NUL and the codes the table leaves out,
 * into cps; returns how many. */
inline size_t look_up_starts(const split_window &w, uint64_t starts, uint32_t *cps)
{
    size_t n = 0;
    do {
        const unsigned at = (unsigned)__builtin_ctzll(starts);
        cps[n++] = big5hk2008_fast_decode_tab[w.index[at]] | w.ascii[at];
        starts &= starts - 1;
    } while (starts != 0);
    return n;
}

#if defined(__x86_64__)
/* Here the characters' bytes are packed with compresses and their table
 * indices made with SIMD, which leaves the loop a load and a store for each;
 * ASCII is blended in afterwards. */
ICV_AVX512 inline size_t read_code_points_avx512(const unsigned char *in, uint64_t starts,
                                                 uint32_t *cps)
{
    const __m512i firsts = _mm512_maskz_compress_epi8(starts, _mm512_loadu_si512(in));
    const __m512i seconds = _mm512_maskz_compress_epi8(starts, _mm512_loadu_si512(in + 1));
    const size_t n = (size_t)_mm_popcnt_u64(starts);
    alignas(64) uint16_t index[WINDOW];
    // Through memory: GCC 12 warns of an uninitialised value in the
    // intrinsics that take half a register.
    alignas(64) unsigned char first_bytes[WINDOW], second_bytes[WINDOW];
    _mm512_store_si512((void *)first_bytes, firsts);
    _mm512_store_si512((void *)second_bytes, seconds);
    for (size_t half = 0; half < WINDOW; half += 32) {
        const __m512i b0 = _mm512_maskz_cvtepu8_epi16(
            ~0u, _mm256_load_si256((const __m256i *)(first_bytes + half)));
        const __m512i b1 = _mm512_maskz_cvtepu8_epi16(
            ~0u, _mm256_load_si256((const __m256i *)(second_bytes + half)));
        const __m512i lead_bits = _mm512_and_si512(b0, _mm512_set1_epi16(0x7F));
        _mm512_store_si512((void *)(index + half),
                           _mm512_or_si512(_mm512_slli_epi16(lead_bits, 8), b1));
    }
    // scalar loads: a gathered entry costs several times more here
    for (size_t k = 0; k < n; k++) {
        cps[k] = big5hk2008_fast_decode_tab[index[k]];
        __asm__("" ::: "memory"); // keeps the compiler from making this loop a gather
    }
    for (size_t k = 0; k < n; k += 16) {
        const __mmask16 take = (__mmask16)((1u << (n - k < 16 ? n - k : 16)) - 1);
        const __m512i b0 =
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_load_si128((const __m128i *)(first_bytes + k)));
        const __mmask16 ascii = _mm512_cmplt_epu32_mask(b0, _mm512_set1_epi32(0x80));
        _mm512_mask_storeu_epi32(cps + k, take & ascii, b0);
    }
    return n;
}
#endif

/* The code points of the characters that start at the set bits of starts
 * (not 0) among the WINDOW bytes at in (reading WINDOW + 1), 0 for NUL and
 * the codes the table leaves out, into cps; returns how many. */
template <fast_passes K>
__attribute__((always_inline)) inline size_t read_code_points(const unsigned char *in,
                                                              uint64_t starts, uint32_t *cps)
{
#if defined(__x86_64__)
    if constexpr (K == FAST_PASSES_AVX512)
        return read_code_points_avx512(in, starts, cps);
    if constexpr (K == FAST_PASSES_AVX2) {
        split_window w;
        split_avx2(in, w);
        return look_up_starts(w, starts, cps);
    }
#endif
    // without SIMD the split costs more than it saves
    size_t n = 0;
    do {
        cps[n++] = code_point_at(in + (unsigned)__builtin_ctzll(starts));
        starts &= starts - 1;
    } while (starts != 0);
    return n;
}

/* Reads the plain characters at in whose code points are at most limit
 * into cps, all that start among its WINDOW bytes, stopping before the first
 * that is not (and then setting stopped); returns how many and advances in
 * past them. The input must hold WINDOW + 1 bytes, cps WINDOW code points.
 * Where the characters start comes from the window's high bytes, so that
 * each read depends on no earlier one; the stops are found afterwards. */
template <uint32_t limit, fast_passes K>
__attribute__((always_inline)) inline size_t read_window(const unsigned char *&in, uint32_t *cps,
                                                         bool &stopped)
{
    // in begins a character. Within each run of bytes of 80..FF the first is
    // a lead byte (the byte before the run ends a character), the next its
    // trail and so on; a run of odd length ends with a lead whose trail is
    // the byte after the run.
    const uint64_t high = high_bytes<K>(in);
    const uint64_t run_starts = high & ~(high << 1);
    const uint64_t even = 0x5555555555555555u;
    const uint64_t odd_runs = (high + (run_starts & even)) & high; // adding clears the even runs
    const uint64_t leads = (high & ~odd_runs & even) | (odd_runs & ~even);
    // A lead in the last byte has its trail outside: that character waits.
    const size_t end = WINDOW - (size_t)(leads >> 63);
    const uint64_t all_starts = ~(leads << 1) & (~0ull >> (WINDOW - end)); // bit 0 is set
    const size_t n = read_code_points<K>(in, all_starts, cps);
    const size_t plain = first_stop<limit, K>(cps, n);
    if (plain == n) {
        in += end;
        return n;
    }
    uint64_t starts = all_starts;
    for (size_t k = 0; k < plain; k++)
        starts &= starts - 1;
    in += __builtin_ctzll(starts);
    stopped = true;
    return plain;
}

/* The same, one character after another, for the last bytes of the input
 * and for room for fewer than WINDOW characters: at most max. */
template <uint32_t limit>
inline size_t read_tail(const unsigned char *&in_pos, const unsigned char *in_end, uint32_t *cps,
                        size_t max, bool &stopped)
{
    const unsigned char *in = in_pos;
    // Each character takes at most the two bytes that each step reads: the
    // input holds this many steps whatever they read.
    const size_t steps = std::min(max, (size_t)(in_end - in) / 2);
    size_t n = 0;
    for (; n < steps; n++) {
        const uint32_t cp = code_point_at(in);
        if (stops_batch<limit>(cp)) {
            stopped = true;
            break;
        }
        cps[n] = cp;
        in += 1 + (in[0] >> 7);
    }
    in_pos = in;
    return n;
}

/* Writes the n code points at cps (at most U+FFFF when W is 2) as W-byte
 * units of order O, in the kernel's form. */
template <size_t W, utf_byte_order O, fast_passes K>
__attribute__((always_inline)) inline void pack(const uint32_t *cps, size_t n, unsigned char *out)
{
#if defined(__x86_64__)
    if constexpr (K == FAST_PASSES_AVX512)
        return pack_code_points_avx512<W, O>(cps, n, out);
    if constexpr (K == FAST_PASSES_AVX2)
        return pack_code_points_avx2<W, O>(cps, n, out);
#endif
    pack_code_points_plain<W, O>(cps, n, out);
}

/* Converts plain characters from in until one is not plain or does not fit:
 * ASCII runs many bytes at a time, then batches of table reads packed into
 * the target form, and one character at a time what a batch leaves (a
 * character beyond the batch's forms, the last byte, a stop). */
template <class target, fast_passes K>
__attribute__((always_inline)) inline void decode(const unsigned char *&in_pos,
                                                  const unsigned char *in_end,
                                                  unsigned char *&out_pos, unsigned char *out_end)
{
    // Local copies: stores through out could otherwise alias the callers' pointers.
    const unsigned char *in = in_pos;
    unsigned char *out = out_pos;
    constexpr size_t W = target::width;
    alignas(64) uint32_t cps[WINDOW];
    while (in < in_end) {
        if (begins_ascii_block<1, utf_byte_order::big>(in, in_end)) {
            size_t run = 0;
#if defined(__x86_64__)
            if constexpr (K != FAST_PASSES_SCALAR)
                run = widen_ascii_avx2<W, target::order>(in, (size_t)(in_end - in), out,
                                                         (size_t)(out_end - out) / W);
#endif
            if constexpr (W == 1)
                run += copy_ascii_swar(in + run, (size_t)(in_end - in) - run, out + run,
                                       (size_t)(out_end - out) - run);
            else if constexpr (K == FAST_PASSES_SCALAR)
                run = widen_ascii_swar<W, target::order>(in, (size_t)(in_end - in), out,
                                                         (size_t)(out_end - out) / W);
            in += run, out += W * run;
        }

        // UTF-8's room is known only once encoded; the fixed widths cap the batch.
        const size_t max = W == 1 ? WINDOW : std::min(WINDOW, (size_t)(out_end - out) / W);
        const unsigned char *batch_start = in;
        bool stopped = false;
        const size_t n = in_end - in > (ptrdiff_t)WINDOW && max == WINDOW
                             ? read_window<target::batch_limit, K>(in, cps, stopped)
                             : read_tail<target::batch_limit>(in, in_end, cps, max, stopped);
        if constexpr (W == 1) {
            size_t written = 0;
            const size_t done = n == 0 ? 0
                                       : utf8_transcoder_in_use().encode(
                                             cps, n, out, (size_t)(out_end - out), &written);
            out += written;
            if (done < n) { // the next one does not fit: back to the end of the last that did
                in = batch_start;
                for (size_t k = 0; k < done; k++)
                    in += 1 + (in[0] >> 7);
                break;
            }
        } else {
            pack<W, target::order, K>(cps, n, out);
            out += W * n;
        }
        if ((n > 0 && !stopped) || in == in_end)
            continue;

        const unsigned lead = in[0];
        if (lead < 0x80) {
            if (lead == 0 || (size_t)(out_end - out) < W)
                break;
            store_code_unit<target::order, W>(out, lead);
            in++, out += W;
            continue;
        }
        if (in_end - in < 2)
            break;
        const uint32_t cp = fast_decode_lookup(lead, in[1]);
        if (cp == 0 || !target::write(out, out_end, cp))
            break;
        in += 2;
    }
    in_pos = in;
    out_pos = out;
}

template <class target>
void decode_scalar(const unsigned char *&in, const unsigned char *in_end, unsigned char *&out,
                   unsigned char *out_end)
{
    decode<target, FAST_PASSES_SCALAR>(in, in_end, out, out_end);
}

#if defined(__x86_64__)
template <class target>
ICV_AVX2 void decode_avx2(const unsigned char *&in, const unsigned char *in_end,
                          unsigned char *&out, unsigned char *out_end)
{
    decode<target, FAST_PASSES_AVX2>(in, in_end, out, out_end);
}

template <class target>
ICV_AVX512 void decode_avx512(const unsigned char *&in, const unsigned char *in_end,
                              unsigned char *&out, unsigned char *out_end)
{
    decode<target, FAST_PASSES_AVX512>(in, in_end, out, out_end);
}
#else
template <class target> const fast_loop decode_avx2 = decode_scalar<target>;
template <class target> const fast_loop decode_avx512 = decode_scalar<target>;
#endif

template <class target>
void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    run_fast_loop(st, decode_scalar<target>, decode_avx2<target>, decode_avx512<target>, inbuf,
                  inbytesleft, outbuf, outbytesleft);
}

// The writer of each target form, by its descriptor.
template <const encoding_desc &TO> struct writer_of;
template <> struct writer_of<utf8_desc> {
    using type = utf8_target;
};
template <> struct writer_of<utf16be_desc> {
    using type = utf16_target<utf_byte_order::big>;
};
template <> struct writer_of<utf16le_desc> {
    using type = utf16_target<utf_byte_order::little>;
};
template <> struct writer_of<utf32be_desc> {
    using type = utf32_target<utf_byte_order::big>;
};
template <> struct writer_of<utf32le_desc> {
    using type = utf32_target<utf_byte_order::little>;
};
template <> struct writer_of<ucs2be_desc> {
    using type = ucs2_target;
};

template <const encoding_desc &TO, class target = typename writer_of<TO>::type>
const icv_fast_path to_form = {&big5hk2008_desc, &TO, fast_path_applies<target>,
                               fast_path_run<target>};

} // namespace

#if defined(ICV_TARGET_DESC)
ICV_LINK_FAST_PATHS(icv_fast_paths_big5hkscs2008_to_unicode_forms, &to_form<ICV_TARGET_DESC>);
#else
ICV_LINK_FAST_PATHS(icv_fast_paths_big5hkscs2008_to_unicode_forms, &to_form<utf8_desc>,
                    &to_form<utf16be_desc>, &to_form<utf16le_desc>, &to_form<utf32be_desc>,
                    &to_form<utf32le_desc>, &to_form<ucs2be_desc>);
#endif
