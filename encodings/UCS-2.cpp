// UCS-2 codec, big-endian. The byte format and the meaning of the state word
// are described in UCS-2.h; the slot contracts in icv/encoding_desc.h.
#include "encodings/UCS-2.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "encodings/ucs_common.h"
#include "internal/icv_assert.h"

namespace
{

constexpr uint32_t BYTE_ORDER_MARK = 0xFEFFu;

// U+FFFE, U+FFFF and the surrogates have no UCS-2 form.
inline bool is_ucs2_char(uint32_t u)
{
    return u < 0xFFFEu && !(u >= 0xD800u && u <= 0xDFFFu);
}

// The side's state word, or NULL when the side has no user data.
inline uint32_t *state_word(void *udata)
{
    return udata ? &static_cast<ucs2_udata *>(udata)->state : nullptr;
}

} // namespace

int init_unicode_udata(void **udata)
{
    if (*udata == nullptr) {
        void *block = malloc(sizeof(ucs2_udata));
        if (block == nullptr) {
            errno = ENOMEM;
            return ICV_UDATA_FAILED;
        }
        // The bits beyond the three fields are not the codec's, but a fresh
        // block must not carry indeterminate bytes.
        memset(block, 0, sizeof(ucs2_udata));
        *udata = block;
    }
    static_cast<ucs2_udata *>(*udata)->state &= ~UCS2_STATE_FIELDS;
    return ICV_UDATA_READY;
}

void assign_endianness(uint32_t *state)
{
    *state = (*state & ~UCS2_STATE_FIELDS) | UCS2_STATE_SET_UP;
}

void detect_endianness(uint32_t *, const unsigned char *)
{
    // The byte order is fixed: a leading FE FF is an ordinary U+FEFF and
    // FF FE is illegal, so there is nothing to detect.
}

void set_endianness(uint32_t *state, const unsigned char *input)
{
    assign_endianness(state);
    detect_endianness(state, input);
}

int read_ucs2_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                   uint32_t *inc)
{
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0,
               "st != NULL && inbuf != NULL && inbytesleft != 0");
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return ICV_INCOMPLETE;
    }
    uint32_t *state = state_word(st->from_enc_udata);
    if (state && (*state & UCS2_SETUP_MASK) == 0)
        set_endianness(state, inbuf);

    uint32_t unit = (uint32_t)inbuf[0] << 8 | inbuf[1];
    if (unit == BYTE_ORDER_MARK) {
        *inc = ICV_NO_CHAR;
        return 2;
    }
    if (!is_ucs2_char(unit)) {
        st->_errno = EILSEQ;
        return 2;
    }
    if (st->_errno == 0)
        *inc = unit;
    return 2;
}

int output_ucs2_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                     size_t outbytesleft)
{
    uint32_t *state = state_word(st->to_enc_udata);
    if (state && (*state & UCS2_SETUP_MASK) == 0)
        assign_endianness(state);
    if (outbytesleft < 2) {
        st->_errno = E2BIG;
        return ICV_NO_ROOM;
    }
    outbuf[0] = (unsigned char)(inc >> 8);
    outbuf[1] = (unsigned char)inc;
    return 2;
}

int ucs2_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    if (inc == ICV_NO_CHAR)
        return ICV_NO_FORM;
    // A pinc passes through unchanged: the composing target knows it.
    ucs4[0] = inc;
    *ucs4_len = sizeof(uint32_t);
    return ICV_ONE_UCS4;
}

int ucs4_to_ucs2_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    // One value is converted per call. A longer string (a transliteration of
    // several code points) gives its first value; the caller advances by the
    // result. Fewer than 4 bytes hold no whole value: nothing is read.
    if (ucs4_len < sizeof(uint32_t))
        return ICV_NO_MAPPING;
    uint32_t u = ucs4[0];
    // A pinc passes through, so that an expanding engine writes its code
    // points; everything else beyond the BMP has no UCS-2 form.
    if (!is_ucs2_char(u) && !is_pinc(u))
        return ICV_NO_MAPPING;
    *inc = u;
    return ICV_ONE_UCS4;
}

extern "C" ICV_EXPORT const encoding_desc ucs2be_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS),
    .non_id_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
    .illegal_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
    .hex_to_int = ascii_hex_to_int,
    .init_udata = init_unicode_udata,
    .pre_convert = nullptr,
    .post_convert = nullptr,
    .read_char = read_ucs2_char,
    .read_wchar = nullptr,
    .output_char = output_ucs2_char,
    .output_wchar = nullptr,
    .output_reset = nullptr,
    .inc_to_ucs4 = ucs2_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ucs2_inc,
};
