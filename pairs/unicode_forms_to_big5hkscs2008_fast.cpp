/*
 * Fast path of the modules from a Unicode form (UTF-8, UTF-16BE/LE,
 * UTF-32BE/LE) to Big5-HKSCS:2008, compiled for each with its source codec
 * (ICV_SOURCE_DESC). A plain character is a well-formed one whose code point
 * the fast encoding table maps (pairs/big5hkscs2008_fast_tables.h), which
 * holds exactly the codec's codes and leaves out NUL, U+FEFF and the letters
 * that begin a composition sequence. Anything else (ill-formed or cut-off
 * input, characters without a code) and lack of room for the next character
 * end the run there, and the engine's general pass takes over at exactly
 * that character. ASCII runs go 32 units at a time where the CPU has AVX2.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter, the
 * module's own codecs and composition table.
 */
#include <string.h>

#include <type_traits>

#include "encodings/utf_common.h"
#include "generic_iconv/engine_internal.h"
#include "pairs/big5hkscs2008_fast_tables.h"
#include "pairs/fast_kernel.h"

#if !defined(ICV_SOURCE_DESC)
#error "ICV_SOURCE_DESC must be defined by the build"
#endif

namespace
{

/* Each reader returns the length of the well-formed character at in (len >
 * 0 bytes) with its code point, or 0 for anything else. */
struct utf8_source {
    static constexpr size_t width = 1;
    static constexpr unit_order order = unit_order::big;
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

template <unit_order O> struct utf16_source {
    static constexpr size_t width = 2;
    static constexpr unit_order order = O;
    static size_t read(const unsigned char *in, size_t len, uint32_t *cp)
    {
        if (len < 2)
            return 0;
        constexpr utf_byte_order bo =
            O == unit_order::big ? utf_byte_order::big : utf_byte_order::little;
        const uint32_t unit = load_code_unit<bo, 2>(in);
        if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) {
            *cp = unit;
            return 2;
        }
        if (!is_high_surrogate(unit) || len < 4)
            return 0;
        const uint32_t low = load_code_unit<bo, 2>(in + 2);
        if (!is_low_surrogate(low))
            return 0;
        *cp = 0x10000u + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
        return 4;
    }
};

template <unit_order O> struct utf32_source {
    static constexpr size_t width = 4;
    static constexpr unit_order order = O;
    static size_t read(const unsigned char *in, size_t len, uint32_t *cp)
    {
        if (len < 4)
            return 0;
        constexpr utf_byte_order bo =
            O == unit_order::big ? utf_byte_order::big : utf_byte_order::little;
        const uint32_t unit = load_code_unit<bo, 4>(in);
        if (!is_unicode_scalar(unit))
            return 0;
        *cp = unit;
        return 4;
    }
};

// The reader of this module's source form.
constexpr fast_form SOURCE_FORM = FAST_FORM_OF(ICV_SOURCE_DESC);
static_assert(SOURCE_FORM != FAST_FORM_UCS2BE, "UCS-2BE has a fast path of its own");
using source = std::conditional_t<
    SOURCE_FORM == FAST_FORM_UTF8, utf8_source,
    std::conditional_t<
        SOURCE_FORM == FAST_FORM_UTF16BE, utf16_source<unit_order::big>,
        std::conditional_t<
            SOURCE_FORM == FAST_FORM_UTF16LE, utf16_source<unit_order::little>,
            std::conditional_t<SOURCE_FORM == FAST_FORM_UTF32BE, utf32_source<unit_order::big>,
                               utf32_source<unit_order::little>>>>>;

bool fast_path_applies(const generic_iconv_state *st)
{
    return st->from_enc == &ICV_SOURCE_DESC && st->to_enc == &big5hk2008_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_inc_conv == NULL && st->comp_buf_len == 0 &&
           st->restore_buf_len == 0 && (st->behavior_flags & ICV_RESTORE_FLAGS) == 0 &&
           st->comp_mode == 0 && (st->comp_tab == NULL || st->comp_tab == unicode_comp_hk_tab);
}

/* Converts plain characters from in until one is not plain or does not fit. */
template <fast_kernel K>
__attribute__((always_inline)) inline void encode(const unsigned char *&in_pos,
                                                  const unsigned char *in_end,
                                                  unsigned char *&out_pos, unsigned char *out_end)
{
    // Local copies: stores through out could otherwise alias the callers' pointers.
    const unsigned char *in = in_pos;
    unsigned char *out = out_pos;
    constexpr size_t W = source::width;
    while (in < in_end) {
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

void encode_scalar(const unsigned char *&in, const unsigned char *in_end, unsigned char *&out,
                   unsigned char *out_end)
{
    encode<fast_kernel::scalar>(in, in_end, out, out_end);
}

#if defined(__x86_64__)
ICV_AVX2 void encode_avx2(const unsigned char *&in, const unsigned char *in_end,
                          unsigned char *&out, unsigned char *out_end)
{
    encode<fast_kernel::avx2>(in, in_end, out, out_end);
}
#else
const fast_loop encode_avx2 = encode_scalar;
#endif

void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    run_fast_loop(st, encode_scalar, encode_avx2, inbuf, inbytesleft, outbuf, outbytesleft);
}

const icv_fast_path fast_path = {fast_path_applies, fast_path_run};

} // namespace

extern "C" const icv_fast_path *const icv_pair_fast_path = &fast_path;
