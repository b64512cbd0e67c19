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
 * character. ASCII runs go 32 bytes at a time where the CPU has AVX2; so
 * do the fixed-width forms eight characters at a time, a block at once or
 * not at all.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter,
 * expansion mode, and for UCS-2 the target's state
 * already set up by an earlier write.
 */
#include <string.h>

#include <type_traits>

#include "encodings/UCS-2.h"
#include "encodings/utf_common.h"
#include "generic_iconv/engine_internal.h"
#include "pairs/big5hkscs2008_fast_tables.h"
#include "pairs/fast_blocks.h"
#include "pairs/fast_path.h"

namespace
{

/* Each writer puts a code point of 1..U+10FFFF at out when it fits before
 * end and the form holds it; false otherwise, nothing written. */
struct utf8_target {
    static constexpr size_t width = 1;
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

#if defined(__x86_64__)
/* Decodes the eight Big5 characters at in, when all are plain and below
 * U+FFFE, to W-byte units of order O at out: reads at most 36 bytes, writes
 * 8 * W. Returns the bytes read (0: left to the one-at-a-time loop, nothing
 * meant written). */
template <size_t W, utf_byte_order O>
ICV_AVX2 inline size_t decode_block(const unsigned char *in, unsigned char *out)
{
    const __m256i v = _mm256_loadu_si256((const __m256i *)in);
    // Bytes of 80..FF: within each run of them the first is a lead byte (the
    // byte before a run ends a character), the next its trail, and so on.
    const uint64_t high = (uint32_t)_mm256_movemask_epi8(v);
    const uint64_t run_starts = high & ~(high << 1);
    const uint64_t odd_runs = (high + (run_starts & 0x55555555u)) & high; // adding clears the even
    const uint64_t leads = ((high & ~odd_runs) & 0x55555555u) | (odd_runs & 0xAAAAAAAAu);
    __m256i at;
    const unsigned end = first_eight_starts(~(uint32_t)(leads << 1), &at);
    if (end == 0)
        return 0;

    const __m256i g = gather_bytes(in, at);
    const __m256i b0 = _mm256_and_si256(g, _mm256_set1_epi32(0xFF));
    const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(g, 8), _mm256_set1_epi32(0xFF));
    const __m256i is_lead = _mm256_cmpgt_epi32(b0, _mm256_set1_epi32(0x7F));
    const __m256i code =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(b0, _mm256_set1_epi32(0x80)), 8), b1);
    const __m256i cp =
        _mm256_mask_i32gather_epi32(b0, (const int *)big5hk2008_fast_decode_tab, code, is_lead, 4);
    __m256i stop = _mm256_cmpeq_epi32(cp, _mm256_setzero_si256());
    if constexpr (W == 2)
        stop = _mm256_or_si256(stop, _mm256_cmpgt_epi32(cp, _mm256_set1_epi32(0xFFFD)));
    if (!_mm256_testz_si256(stop, stop))
        return 0;

    if constexpr (W == 2) {
        __m128i units =
            _mm_packus_epi32(_mm256_castsi256_si128(cp), _mm256_extracti128_si256(cp, 1));
        if constexpr (O == utf_byte_order::big)
            units = _mm_shuffle_epi8(
                units, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        _mm_storeu_si128((__m128i *)out, units);
    } else {
        __m256i units = cp;
        if constexpr (O == utf_byte_order::big)
            units = _mm256_shuffle_epi8(
                units, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2,
                                        1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
        _mm256_storeu_si256((__m256i *)out, units);
    }
    return end;
}
#endif

/* Converts plain characters from in until one is not plain or does not fit. */
template <class target, fast_kernel K>
__attribute__((always_inline)) inline void decode(const unsigned char *&in_pos,
                                                  const unsigned char *in_end,
                                                  unsigned char *&out_pos, unsigned char *out_end)
{
    // Local copies: stores through out could otherwise alias the callers' pointers.
    const unsigned char *in = in_pos;
    unsigned char *out = out_pos;
    constexpr size_t W = target::width;
    // Characters left to the one-at-a-time loop after a block that was not plain.
    unsigned singles = 0;
    while (in < in_end) {
#if defined(__x86_64__)
        if constexpr (K == fast_kernel::avx2 && W > 1) {
            if (singles == 0) {
                while (in_end - in >= 64 && (size_t)(out_end - out) >= 32 * W) {
                    if (widen_ascii_avx2<W, target::order>(in, 32, out, 32) == 32) {
                        in += 32, out += 32 * W;
                        continue;
                    }
                    const size_t read = decode_block<W, target::order>(in, out);
                    if (read == 0)
                        break;
                    in += read, out += 8 * W;
                }
                singles = 8;
            }
            singles--;
        }
#endif
        const unsigned lead = in[0];
        if (lead < 0x80) {
            if (lead == 0 || (size_t)(out_end - out) < W)
                break;
            store_code_unit<target::order, W>(out, lead);
            in++, out += W;
            if (begins_ascii_block<1, utf_byte_order::big>(in, in_end)) {
                size_t run = 0;
#if defined(__x86_64__)
                if constexpr (K == fast_kernel::avx2)
                    run = widen_ascii_avx2<W, target::order>(in, (size_t)(in_end - in), out,
                                                             (size_t)(out_end - out) / W);
#endif
                if constexpr (W == 1)
                    run += copy_ascii_swar(in + run, (size_t)(in_end - in) - run, out + run,
                                           (size_t)(out_end - out) - run);
                in += run, out += W * run;
            }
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
    decode<target, fast_kernel::scalar>(in, in_end, out, out_end);
}

template <class target>
#if defined(__x86_64__)
ICV_AVX2 void decode_avx2(const unsigned char *&in, const unsigned char *in_end,
                          unsigned char *&out, unsigned char *out_end)
{
    decode<target, fast_kernel::avx2>(in, in_end, out, out_end);
}
#else
const fast_loop decode_avx2 = decode_scalar<target>;
#endif

template <class target>
void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    run_fast_loop(st, decode_scalar<target>, decode_avx2<target>, inbuf, inbytesleft, outbuf,
                  outbytesleft);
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
