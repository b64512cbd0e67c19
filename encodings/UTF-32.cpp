// UTF-32 codec in both byte orders. The byte format is described in
// UTF-32.h; the slot contracts in icv/encoding_desc.h.
#include "encodings/UTF-32.h"

#include "encodings/utf_common.h"

/* Reads one unit: 4 consumed (a character, U+FEFF as ICV_NO_CHAR, or EILSEQ
 * for a value that is no scalar value), or ICV_INCOMPLETE with EINVAL for fewer
 * than 4. */
template <utf_byte_order O>
int read_utf32_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                    uint32_t *inc)
{
    ICV_ASSERT_READ_ARGS(st, inbuf, inbytesleft);
    if (inbytesleft < 4) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    }
    const uint32_t unit = load_code_unit<O, 4>(inbuf);
    if (!is_unicode_scalar(unit)) {
        st->_errno = EILSEQ;
        return 4;
    }
    *inc = inc_of_code_point(unit);
    return 4;
}

/* Writes one scalar value as 4 bytes: 4, ICV_NO_ROOM with E2BIG, or
 * ICV_NO_FORM without writing for a value that has no UTF-32 form. */
template <utf_byte_order O>
int output_utf32_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                      size_t outbytesleft)
{
    if (!is_unicode_scalar(inc))
        return ICV_NO_FORM;
    if (outbytesleft < 4) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    store_code_unit<O, 4>(outbuf, inc);
    return 4;
}

int utf32_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    return code_point_inc_to_ucs4(ucs4, ucs4_len, inc);
}

int ucs4_to_utf32_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    return ucs4_to_code_point_inc(inc, ucs4, ucs4_len);
}

extern "C" ICV_EXPORT constinit const encoding_desc utf32be_desc =
    unicode_form_desc(read_utf32_char<utf_byte_order::big>, output_utf32_char<utf_byte_order::big>,
                      utf32_inc_to_ucs4, ucs4_to_utf32_inc);
extern "C" ICV_EXPORT constinit const encoding_desc utf32le_desc = unicode_form_desc(
    read_utf32_char<utf_byte_order::little>, output_utf32_char<utf_byte_order::little>,
    utf32_inc_to_ucs4, ucs4_to_utf32_inc);
