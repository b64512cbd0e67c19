/*
 * What the UTF-8, UTF-16 and UTF-32 codecs share. Their internal code (inc)
 * is the code point, so translation to and from UCS-4 is the same for all
 * three: a Unicode scalar value (U+0000..U+10FFFF without the surrogates)
 * stands for itself, and a pinc passes through unchanged, since a composing
 * engine gives it meaning and expands it before a writer sees it.
 *
 * Each form is one source whose byte orders are template instances; the
 * descriptor of each instance is built by unicode_form_desc below, so the
 * five descriptors differ only in their operations.
 */
#ifndef ICV_UTF_COMMON_H
#define ICV_UTF_COMMON_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include "encodings/ucs_common.h"
#include "internal/icv_assert.h"
#include "icv/encoding_desc.h"
#include "icv/generic_iconv.h"

/* U+FFFD REPLACEMENT CHARACTER: what a reader of Unicode text expects where
 * a character could not be converted. Each including source has its copy. */
static const uint32_t UNICODE_REPLACEMENT_CHARS[1] = {0xFFFD};

inline constexpr uint32_t UNICODE_BYTE_ORDER_MARK = 0xFEFFu;

inline constexpr bool is_high_surrogate(uint32_t u)
{
    return u >= 0xD800u && u <= 0xDBFFu;
}

inline constexpr bool is_low_surrogate(uint32_t u)
{
    return u >= 0xDC00u && u <= 0xDFFFu;
}

inline constexpr bool is_unicode_scalar(uint32_t u)
{
    return u <= 0x10FFFFu && !(u >= 0xD800u && u <= 0xDFFFu);
}

/* The inc a reader stores for a well-formed code point: U+FEFF produces
 * nothing wherever it stands, so it is no character. */
inline constexpr uint32_t inc_of_code_point(uint32_t u)
{
    return u == UNICODE_BYTE_ORDER_MARK ? ICV_NO_CHAR : u;
}

/* The precondition every reader checks: the engine always gives input. */
#define ICV_ASSERT_READ_ARGS(st, inbuf, inbytesleft)                                               \
    ICV_ASSERT((st) != NULL && (inbuf) != NULL && (inbytesleft) != 0,                              \
               "st != NULL && inbuf != NULL && inbytesleft != 0")

/* inc -> UCS-4: a scalar value or a pinc is its own form (ICV_ONE_UCS4);
 * anything else, ICV_NO_CHAR included, has none (ICV_NO_FORM). */
static inline int code_point_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    if (!is_unicode_scalar(inc) && !is_pinc(inc))
        return ICV_NO_FORM;
    ucs4[0] = inc;
    *ucs4_len = sizeof(uint32_t);
    return ICV_ONE_UCS4;
}

/* UCS-4 -> inc: the first value, when it is a scalar value or a pinc
 * (ICV_ONE_UCS4); ICV_NO_MAPPING for the values that no Unicode form can
 * carry, and for fewer than 4 bytes, which hold no value and are not read. */
static inline int ucs4_to_code_point_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    if (ucs4_len < sizeof(uint32_t))
        return ICV_NO_MAPPING;
    const uint32_t u = ucs4[0];
    if (!is_unicode_scalar(u) && !is_pinc(u))
        return ICV_NO_MAPPING;
    *inc = u;
    return ICV_ONE_UCS4;
}

/* Byte order of a code-unit form; each order is a descriptor of the same source. */
enum class utf_byte_order { big, little };

/* An N-byte code unit at p, in byte order O. */
template <utf_byte_order O, size_t N> inline uint32_t load_code_unit(const unsigned char *p)
{
    uint32_t v = 0;
    for (size_t i = 0; i < N; i++)
        v = v << 8 | p[O == utf_byte_order::big ? i : N - 1 - i];
    return v;
}

template <utf_byte_order O, size_t N> inline void store_code_unit(unsigned char *p, uint32_t v)
{
    for (size_t i = 0; i < N; i++)
        p[O == utf_byte_order::big ? N - 1 - i : i] = (unsigned char)(v >> (8 * i));
}

/* The descriptor of one Unicode form: U+FFFD as the replacement, "NI--" and
 * "IL--" as code points, ASCII hex digits, no user data, no hooks. */
static constexpr encoding_desc unicode_form_desc(icv_read_fn read, icv_write_fn write,
                                                 icv_inc_to_ucs4_fn inc_to_ucs4,
                                                 icv_ucs4_to_inc_fn ucs4_to_inc)
{
    return encoding_desc{
        .non_id_chars = UNICODE_REPLACEMENT_CHARS,
        .non_id_chars_len = sizeof(UNICODE_REPLACEMENT_CHARS),
        .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
        .non_id_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
        .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
        .illegal_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
        .hex_to_int = ascii_hex_to_int,
        .init_udata = nullptr,
        .pre_convert = nullptr,
        .post_convert = nullptr,
        .read_char = read,
        .read_wchar = nullptr,
        .output_char = write,
        .output_wchar = nullptr,
        .output_reset = nullptr,
        .inc_to_ucs4 = inc_to_ucs4,
        .ucs4_to_inc = ucs4_to_inc,
    };
}

#endif
