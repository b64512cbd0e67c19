// UCS-2, little-endian (glibc's UCS-2 and UNICODELITTLE on a little-endian
// host): every character is one 16-bit unit, low byte first, with the rules
// of UCS-2BE (UCS-2.h): U+FEFF produces nothing wherever it stands, the
// surrogates, U+FFFE and U+FFFF are illegal, nothing above U+FFFF has a form,
// no byte-order mark is read or written. The inc is the code point; the codec
// has no user data. The slot contracts are in icv/encoding_desc.h.
#include "encodings/utf_common.h"

namespace
{

// U+FFFE, U+FFFF and the surrogates have no UCS-2 form.
constexpr bool is_ucs2_char(uint32_t u)
{
    return u < 0xFFFEu && !(u >= 0xD800u && u <= 0xDFFFu);
}

/* Reads one unit: 2 consumed (a character, U+FEFF as ICV_NO_CHAR, or EILSEQ),
 * or ICV_INCOMPLETE with EINVAL when fewer than 2 bytes are left. */
int read_ucs2le_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                     uint32_t *inc)
{
    ICV_ASSERT_READ_ARGS(st, inbuf, inbytesleft);
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    }
    const uint32_t unit = load_code_unit<utf_byte_order::little, 2>(inbuf);
    if (!is_ucs2_char(unit)) {
        st->_errno = EILSEQ;
        return 2;
    }
    *inc = inc_of_code_point(unit);
    return 2;
}

/* Writes a UCS-2 character as 2 bytes: 2, ICV_NO_ROOM with E2BIG, or
 * ICV_NO_FORM without writing for a value that has no UCS-2 form. */
int output_ucs2le_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                       size_t outbytesleft)
{
    if (!is_ucs2_char(inc))
        return ICV_NO_FORM;
    if (outbytesleft < 2) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    store_code_unit<utf_byte_order::little, 2>(outbuf, inc);
    return 2;
}

/* The first UCS-4 value as an inc when it has a UCS-2 form or is a pinc. */
int ucs4_to_ucs2le_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    uint32_t u;
    const int r = ucs4_to_code_point_inc(&u, ucs4, ucs4_len);
    if (r != ICV_ONE_UCS4 || (!is_ucs2_char(u) && !is_pinc(u)))
        return ICV_NO_MAPPING;
    *inc = u;
    return r;
}

// "?" replaces what has no form, as in UCS-2BE.
constexpr encoding_desc ucs2le_form()
{
    encoding_desc d = unicode_form_desc(read_ucs2le_char, output_ucs2le_char,
                                        code_point_inc_to_ucs4, ucs4_to_ucs2le_inc);
    d.non_id_chars = GENERIC_UCS4_NON_ID_CHARS;
    d.non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS);
    return d;
}

} // namespace

extern "C" ICV_EXPORT constinit const encoding_desc ucs2le_desc = ucs2le_form();
