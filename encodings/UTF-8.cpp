// UTF-8 codec. The byte format and where an illegal unit ends are described
// in UTF-8.h; the slot contracts in icv/encoding_desc.h.
#include "encodings/UTF-8.h"

#include <array>

#include "encodings/utf_common.h"

namespace
{

// What a first byte allows: the sequence's length (0: no character starts
// with it) and the range of the second byte. Every later byte is 80..BF. The
// narrowed ranges keep out overlong forms (E0, F0), surrogates (ED) and
// values above U+10FFFF (F4).
struct utf8_lead {
    unsigned char length;
    unsigned char second_lo;
    unsigned char second_hi;
};

constexpr utf8_lead lead_of(unsigned b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b < 0xC2)
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b < 0xF0)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b < 0xF4)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

constexpr std::array<utf8_lead, 256> LEADS = [] {
    std::array<utf8_lead, 256> t{};
    for (unsigned b = 0; b < 256; b++)
        t[b] = lead_of(b);
    return t;
}();

// The value bits of a first byte, by sequence length.
constexpr unsigned char LEAD_VALUE_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
// The marker bits of a first byte, by sequence length.
constexpr unsigned char LEAD_MARKER[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};

} // namespace

int read_utf8_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                   uint32_t *inc)
{
    ICV_ASSERT_READ_ARGS(st, inbuf, inbytesleft);
    const unsigned char b0 = inbuf[0];
    if (b0 < 0x80) {
        *inc = b0;
        return 1;
    }
    const utf8_lead lead = LEADS[b0];
    if (lead.length == 0) {
        st->_errno = EILSEQ;
        return 1;
    }
    uint32_t u = b0 & LEAD_VALUE_BITS[lead.length];
    for (size_t i = 1; i < lead.length; i++) {
        // A well-formed prefix may still complete in the next call.
        if (i == inbytesleft) {
            st->_errno = EINVAL;
            return ICV_INCOMPLETE;
        }
        const unsigned char b = inbuf[i];
        const unsigned char lo = i == 1 ? lead.second_lo : 0x80;
        const unsigned char hi = i == 1 ? lead.second_hi : 0xBF;
        if (b < lo || b > hi) {
            // The maximal subpart ends before this byte, which is read again.
            st->_errno = EILSEQ;
            return (int)i;
        }
        u = u << 6 | (b & 0x3Fu);
    }
    *inc = inc_of_code_point(u);
    return lead.length;
}

int output_utf8_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                     size_t outbytesleft)
{
    if (!is_unicode_scalar(inc))
        return ICV_NO_FORM;
    const size_t n = inc < 0x80u ? 1 : inc < 0x800u ? 2 : inc < 0x10000u ? 3 : 4;
    if (outbytesleft < n) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    for (size_t i = n - 1; i > 0; i--) {
        outbuf[i] = (unsigned char)(0x80u | (inc & 0x3Fu));
        inc >>= 6;
    }
    outbuf[0] = (unsigned char)(LEAD_MARKER[n] | inc);
    return (int)n;
}

int utf8_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    return code_point_inc_to_ucs4(ucs4, ucs4_len, inc);
}

int ucs4_to_utf8_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    return ucs4_to_code_point_inc(inc, ucs4, ucs4_len);
}

extern "C" ICV_EXPORT constinit const encoding_desc utf8_desc =
    unicode_form_desc(read_utf8_char, output_utf8_char, utf8_inc_to_ucs4, ucs4_to_utf8_inc);
