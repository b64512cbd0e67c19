// UTF-16 codec in both byte orders. The byte format and where an illegal
// unit ends are described in UTF-16.h; the slot contracts in
// icv/encoding_desc.h.
#include "encodings/UTF-16.h"

#include "encodings/utf_common.h"

/* Reads one character: 2 or 4 consumed (U+FEFF as ICV_NO_CHAR); EILSEQ with
 * 2 for an unpaired surrogate; EINVAL with ICV_INCOMPLETE when the input ends inside a
 * unit or after a high surrogate. */
template <utf_byte_order O>
int read_utf16_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                    uint32_t *inc)
{
    ICV_ASSERT_READ_ARGS(st, inbuf, inbytesleft);
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    }
    const uint32_t unit = load_code_unit<O, 2>(inbuf);
    if (is_high_surrogate(unit)) {
        // Whether it pairs is known only with the next unit.
        if (inbytesleft < 4) {
            st->_errno = EINVAL;
            return ICV_INCOMPLETE;
        }
        const uint32_t low = load_code_unit<O, 2>(inbuf + 2);
        if (!is_low_surrogate(low)) {
            st->_errno = EILSEQ;
            return 2;
        }
        *inc = 0x10000u + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
        return 4;
    }
    if (is_low_surrogate(unit)) {
        st->_errno = EILSEQ;
        return 2;
    }
    *inc = inc_of_code_point(unit);
    return 2;
}

/* Writes one scalar value as 2 or 4 bytes: the count, ICV_NO_ROOM with E2BIG, or
 * ICV_NO_FORM without writing for a value that has no UTF-16 form. */
template <utf_byte_order O>
int output_utf16_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                      size_t outbytesleft)
{
    if (!is_unicode_scalar(inc))
        return ICV_NO_FORM;
    const size_t n = inc < 0x10000u ? 2 : 4;
    if (outbytesleft < n) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    if (n == 2) {
        store_code_unit<O, 2>(outbuf, inc);
    } else {
        const uint32_t v = inc - 0x10000u;
        store_code_unit<O, 2>(outbuf, 0xD800u | v >> 10);
        store_code_unit<O, 2>(outbuf + 2, 0xDC00u | (v & 0x3FFu));
    }
    return (int)n;
}

int utf16_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    return code_point_inc_to_ucs4(ucs4, ucs4_len, inc);
}

int ucs4_to_utf16_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    return ucs4_to_code_point_inc(inc, ucs4, ucs4_len);
}

extern "C" ICV_EXPORT constinit const encoding_desc utf16be_desc =
    unicode_form_desc(read_utf16_char<utf_byte_order::big>, output_utf16_char<utf_byte_order::big>,
                      utf16_inc_to_ucs4, ucs4_to_utf16_inc);
extern "C" ICV_EXPORT constinit const encoding_desc utf16le_desc = unicode_form_desc(
    read_utf16_char<utf_byte_order::little>, output_utf16_char<utf_byte_order::little>,
    utf16_inc_to_ucs4, ucs4_to_utf16_inc);
