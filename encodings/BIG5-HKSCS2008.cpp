// Big5-HKSCS:2008 codec: the byte reader and writer, the wide-character
// reader and writer on the Big5-HK dense code, and the translation between
// inc and UCS-4. The byte format and the inc are described in
// BIG5-HKSCS2008.h; the slot contracts in icv/encoding_desc.h.
#include "encodings/BIG5-HKSCS2008.h"

#include <errno.h>
#include <string.h>

#include "encodings/encoding_common.h"
#include "encodings/ucs_common.h"
#include "internal/icv_assert.h"

// pinc -> Big5 code, ordered by pinc.
extern "C" ICV_EXPORT const code_pair pinc_hkscs2008_tab[4] = {
    {0xFFFF0000u, 0x88A3u}, // U+00EA U+0304
    {0xFFFF0001u, 0x88A5u}, // U+00EA U+030C
    {0xFFFF0002u, 0x8862u}, // U+00CA U+0304
    {0xFFFF0003u, 0x8864u}, // U+00CA U+030C
};

// Big5 code -> pinc, ordered by code.
extern "C" ICV_EXPORT const code_pair hkscs2008_pinc_tab[4] = {
    {0x8862u, 0xFFFF0002u},
    {0x8864u, 0xFFFF0003u},
    {0x88A3u, 0xFFFF0000u},
    {0x88A5u, 0xFFFF0001u},
};

namespace
{

template <size_t N> constexpr int32_t last_row(const code_pair (&)[N])
{
    return (int32_t)N - 1;
}

// The Big5 code of a pinc, or NULL for a pinc that has none.
inline const code_pair *pinc_row(uint32_t pinc)
{
    return find_code_pair(pinc_hkscs2008_tab, last_row(pinc_hkscs2008_tab), pinc);
}

// Whether a lead byte and a trail byte of 40..7E are read as a code: in a
// module that reads Big5, only where the code has a character; in one that
// only encodes, always (there the byte format alone decides).
inline bool reads_low_trail_code(unsigned char lead, unsigned char trail)
{
    const unsigned bit = low_trail_code_bit(lead, trail);
    return (big5hk2008_low_trail_codes[bit / 32] >> (bit % 32) & 1) != 0;
}

inline bool is_pinc_code(uint32_t code)
{
    return code == 0x8862u || code == 0x8864u || code == 0x88A3u || code == 0x88A5u;
}

// A pinc as its Big5 code; any other inc as it is. false: a pinc without a code.
inline bool resolve_pinc(uint32_t *inc)
{
    if (*inc < ICV_PINC_BASE)
        return true;
    const code_pair *row = pinc_row(*inc);
    if (row == nullptr)
        return false;
    *inc = row->value;
    return true;
}

} // namespace

int read_big5hk2008_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                         uint32_t *inc)
{
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0,
               "st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0");
    size_t len;
    if (inbuf[0] < MSB) {
        len = 1;
    } else if (!is_big5hk_lead(inbuf[0])) {
        st->_errno = EILSEQ;
        return 1;
    } else if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    } else if (inbuf[1] < MSB &&
               (!is_big5hk_trail(inbuf[1]) || !reads_low_trail_code(inbuf[0], inbuf[1]))) {
        // Only the lead byte is illegal: the ASCII byte after it (a newline, a
        // quote, a '<', a letter after a lead byte that makes no code with
        // it) is read again as a character, so that dropping or replacing the
        // bad lead byte never swallows it.
        st->_errno = EILSEQ;
        return 1;
    } else if (!is_big5hk_trail(inbuf[1])) {
        // A byte of 80..A0 or FF is no character on its own: it goes with its lead.
        st->_errno = EILSEQ;
        return 2;
    } else {
        len = 2;
    }
    uint32_t code = mb_to_inc(inbuf, len);
    if (is_pinc_code(code))
        code = find_code_pair(hkscs2008_pinc_tab, last_row(hkscs2008_pinc_tab), code)->value;
    *inc = code;
    return (int)len;
}

int output_big5hk2008_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                           size_t outbytesleft)
{
    // A pinc without a code reaches here only from an outside transliteration;
    // no bytes are invented for it.
    if (!resolve_pinc(&inc))
        return ICV_NO_FORM;
    unsigned char mb[4];
    int n = inc_to_mb(inc, mb);
    if ((size_t)n > outbytesleft) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    memcpy(outbuf, mb, (size_t)n);
    return n;
}

int read_big5hk2008_wchar(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                          uint32_t *inc)
{
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0,
               "st != NULL && inbuf != NULL && inbytesleft != 0");
    uint32_t wc;
    if (inbytesleft < sizeof(wc)) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    }
    memcpy(&wc, inbuf, sizeof(wc));
    if (wc == 0) {
        *inc = 0;
        return 4;
    }
    unsigned char mb[2];
    int n = __wctomb_dense_big5hk(NULL, mb, wc);
    if (n <= 0) {
        st->_errno = EILSEQ;
        return 4;
    }
    // Unlike the byte reader, the four composed codes stay two-byte codes.
    *inc = mb_to_inc(mb, (size_t)n);
    return 4;
}

int output_big5hk2008_wchar(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                            size_t outbytesleft)
{
    uint32_t wc;
    if (outbytesleft < sizeof(wc)) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    // The four composed characters have dense values through their Big5 codes.
    if (!resolve_pinc(&inc))
        return ICV_NO_FORM;
    unsigned char mb[4];
    int n = inc_to_mb(inc, mb);
    // Only one ASCII byte or one lead/trail pair has a dense value; checking
    // first keeps the conversion from touching errno for anything else.
    bool has_dense_value =
        (n == 1 && mb[0] < MSB) || (n == 2 && is_big5hk_lead(mb[0]) && is_big5hk_trail(mb[1]));
    if (!has_dense_value)
        return ICV_NO_FORM;
    __mbtowc_dense_big5hk(NULL, &wc, mb, (size_t)n);
    memcpy(outbuf, &wc, sizeof(wc));
    return 4;
}

int big5hk2008_to_ucs4(uint32_t *ucs4, const unsigned char *mb, int len)
{
    ICV_ASSERT(mb && ((len == 1 && *mb < MSB) || len == 2 || (len == 4 && *mb >= MSB)),
               "mb && (len == 1 && *mb < MSB) || len == 2 || (len == 4 && *mb >= MSB)");
    if (len == 1) {
        *ucs4 = mb[0];
        return 1;
    }
    // Of four bytes only the first two count.
    uint32_t code = (uint32_t)mb[0] << 8 | mb[1];
    const code_pair *row =
        find_code_pair(big5hk2008_unicode_tab, big5hk2008_unicode_tab_rows - 1, code);
    if (row == nullptr)
        return 0;
    *ucs4 = row->value;
    return 1;
}

int big5hk2008_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    uint32_t u = inc; // a pinc passes through; the engine expands it
    if (inc < ICV_PINC_BASE) {
        unsigned char mb[4];
        int len = inc_to_mb(inc, mb);
        if (!big5hk2008_to_ucs4(&u, mb, len))
            return ICV_NO_MAPPING;
    }
    ucs4[0] = u;
    *ucs4_len = sizeof(uint32_t);
    return ICV_ONE_UCS4;
}

int ucs4_to_big5hk(uint32_t *inc, uint32_t ucs4)
{
    const code_pair *row =
        find_code_pair(unicode_big5hk2008_tab, last_row(unicode_big5hk2008_tab), ucs4);
    if (row == nullptr)
        return 0;
    const unsigned char mb[2] = {(unsigned char)(row->value >> 8), (unsigned char)row->value};
    *inc = mb_to_inc(mb, 2);
    return 1;
}

int ucs4_to_big5hk2008_inc(uint32_t *inc, const uint32_t *ucs4, size_t)
{
    uint32_t u = ucs4[0];
    if (u >= ICV_PINC_BASE) {
        // Only a pinc that has a Big5 code is a character; any other (from an
        // outside transliteration) has no mapping.
        if (pinc_row(u) == nullptr)
            return ICV_NO_MAPPING;
        *inc = u;
        return ICV_ONE_UCS4;
    }
    if (u < MSB) {
        *inc = u;
        return ICV_ONE_UCS4;
    }
    // No algorithmic range: U+0080 upward is a character only with a row.
    return ucs4_to_big5hk(inc, u) ? ICV_ONE_UCS4 : ICV_NO_MAPPING;
}

extern "C" ICV_EXPORT const encoding_desc big5hk2008_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS),
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
    .hex_to_int = ascii_hex_to_int,
    .init_udata = nullptr,
    .pre_convert = nullptr,
    .post_convert = nullptr,
    .read_char = read_big5hk2008_char,
    .read_wchar = read_big5hk2008_wchar,
    .output_char = output_big5hk2008_char,
    .output_wchar = output_big5hk2008_wchar,
    .output_reset = nullptr,
    .inc_to_ucs4 = big5hk2008_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_big5hk2008_inc,
};
