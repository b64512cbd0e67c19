/*
 * What becomes of characters that do not convert one to one.
 *
 * Illegal: the source says the bytes are no character (or, in a string
 * conversion, that the input ends inside one), or the character has no UCS-4
 * form. Non-identical: a legal character the target cannot represent; it is
 * always counted. The behaviour flags choose the output list: nothing, the
 * target's replacement character, a hex string of the character's bytes
 * ("IL--D8IL--00"), or an outside transliteration.
 */
#include <errno.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/hex_prefixes.h"
#include "internal/icv_assert.h"
static const char hex_digits[] = "0123456789ABCDEF";

/* One UCS-4 character of the hex string as a target value. */
static uint32_t hex_char_to_target(const generic_iconv_state *st, uint32_t ucs4)
{
    uint32_t inc = 0;
    int len = st->to_enc->ucs4_to_inc(&inc, &ucs4, sizeof ucs4);
    ICV_ASSERT(len > 0 && (size_t)len == sizeof(unsigned), "len == sizeof(unsigned)");
    return inc;
}

/* The hex replacement of a character's bytes: prefix and two upper-case
 * digits per byte, each as one target value. Returns the list length. */
static size_t replace_with_hex_string(const generic_iconv_state *st, const uint32_t prefix[4],
                                      const unsigned char *bytes, size_t count, uint32_t *list)
{
    if (st->saved_bytes_len > 0) {
        bytes = st->saved_bytes;
        count = st->saved_bytes_len;
        if (count > sizeof st->saved_bytes)
            count = sizeof st->saved_bytes;
    }
    if (count == 0)
        return 0;
    uint32_t pre[4];
    for (int i = 0; i < 4; i++)
        pre[i] = hex_char_to_target(st, prefix[i]);
    size_t n = 0;
    for (size_t b = 0; b < count; b++) {
        for (int i = 0; i < 4; i++)
            list[n++] = pre[i];
        list[n++] = hex_char_to_target(st, (unsigned char)hex_digits[bytes[b] >> 4]);
        list[n++] = hex_char_to_target(st, (unsigned char)hex_digits[bytes[b] & 0xF]);
    }
    return n;
}

long illegal_char_list(generic_iconv_state *st, const unsigned char *in, size_t len, uint32_t *list)
{
    const uint32_t flags = st->behavior_flags;
    const encoding_desc *dst = st->to_enc;
    long n;
    if (flags & CVB_ILLEGAL_DROP) {
        n = 0;
    } else if (flags & CVB_ILLEGAL_SUBST) {
        // The replacement converted value by value as UCS-4.
        n = (long)(dst->non_id_chars_len / sizeof(uint32_t));
        for (long i = 0; i < n; i++) {
            list[i] = dst->non_id_chars[i];
            dst->ucs4_to_inc(&list[i], &dst->non_id_chars[i], sizeof(uint32_t));
        }
    } else if (flags & CVB_ILLEGAL_TO_HEX) {
        n = (long)replace_with_hex_string(st, GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, in, len, list);
    } else {
        return -1;
    }
    st->_errno = 0;
    return n;
}

/* The target's replacement character, taken as target values unconverted. */
static size_t replacement_chars(const generic_iconv_state *st, uint32_t *list)
{
    size_t n = st->to_enc->non_id_chars_len / sizeof(uint32_t);
    memcpy(list, st->to_enc->non_id_chars, n * sizeof(uint32_t));
    return n;
}

/* The outside module's answer is not trusted: it gets a scratch array of its
 * own, and a length that is unchanged, too long or not whole values counts as
 * no transliteration. Returns the list length, or -1 to fall back. */
static long transliterate_char(generic_iconv_state *st, const uint32_t *ucs4, size_t ucs4_len,
                               uint32_t *list)
{
    uint32_t scratch[ICV_TRANSLIT_MAX];
    const size_t unset = (size_t)-1; // not a multiple of 4: no module reports it
    size_t out_len = unset;
    if (st->translit_func(scratch, &out_len, ucs4, ucs4_len) == 0)
        return -1;
    if (out_len == unset || out_len > sizeof scratch || out_len % sizeof(uint32_t) != 0)
        return -1;

    size_t n = 0, pos = 0;
    while (pos < out_len) {
        int r = st->to_enc->ucs4_to_inc(&list[n], &scratch[pos / sizeof(uint32_t)], out_len - pos);
        size_t step = r > 0 ? (size_t)r / sizeof(uint32_t) * sizeof(uint32_t) : 0;
        if (step == 0)
            return -1; // one value without a target form drops the whole transliteration
        pos += step;
        n++;
    }
    return (long)n;
}

long nonid_char_list(generic_iconv_state *st, const unsigned char *in, size_t len,
                     const uint32_t *ucs4, size_t ucs4_len, uint32_t *list)
{
    const uint32_t flags = st->behavior_flags;
    if (flags & CVB_NONID_DROP) {
        st->non_id_count++; // counted whatever the flags make of it
        return 0;
    }
    if (flags & CVB_NONID_TO_HEX) {
        st->non_id_count++;
        return (long)replace_with_hex_string(st, GENERIC_NON_ID_UCS4_REPLACE_PREFIX, in, len, list);
    }
    if ((flags & CVB_TRANSLIT) && st->translit_func != NULL && ucs4_len > 0) {
        long n = transliterate_char(st, ucs4, ucs4_len, list);
        if (n >= 0) {
            st->non_id_count++;
            return n;
        }
    }
    if (flags & CVB_NONID_STOP) {
        // Not converted, so not counted: the call stops at the character.
        st->_errno = EILSEQ;
        return -1;
    }
    st->non_id_count++;
    return (long)replacement_chars(st, list);
}
