/*
 * Hex restore: the reverse of the hex replacement. With a restore flag set,
 * six source characters "IL--" or "NI--" followed by two hexadecimal digits
 * are written as the one byte they stand for, straight into the output. A
 * possible sequence cut off by the end of a call's input waits in
 * restore_buf; the next call continues the match with its first character.
 */
#include <errno.h>

#include "generic_iconv/engine_internal.h"
#include "generic_iconv/icv_assert.h"

static unsigned char toDecml(int i0, int i1)
{
    ICV_ASSERT(i0 != -1 && i1 != -1, "i0 != -1 && i1 != -1");
    return (unsigned char)(i0 * 16 + i1);
}

/* The prefix a sequence starting with `first` must follow, or NULL. */
static const uint32_t *choose_prefix(const generic_iconv_state *st, uint32_t first)
{
    const encoding_desc *src = st->from_enc;
    if ((st->behavior_flags & CVB_ILLEGAL_FROM_HEX) && first == src->illegal_prefix[0])
        return src->illegal_prefix;
    if ((st->behavior_flags & CVB_NONID_FROM_HEX) && first == src->non_id_prefix[0])
        return src->non_id_prefix;
    return NULL;
}

enum restore_outcome hex_restore_attempt(generic_iconv_state *st, char **inbuf, size_t *inbytesleft,
                                         char **outbuf, size_t *outbytesleft)
{
    const encoding_desc *src = st->from_enc;
    const size_t carried = st->restore_buf_len;
    const unsigned char *pos = (const unsigned char *)*inbuf;
    size_t left = *inbytesleft;
    int matched = 1;

    while (st->restore_buf_len < 6 && left > 0) {
        const size_t i = st->restore_buf_len;
        uint32_t c = ICV_NO_CHAR;
        int n = read_source_char(st, pos, left, &c);
        st->restore_buf[i] = c;
        const uint32_t *prefix =
            st->_errno == 0 && n > 0 ? choose_prefix(st, st->restore_buf[0]) : NULL;
        if (prefix == NULL || (i < 4 ? c != prefix[i] : src->hex_to_int(c) == -1)) {
            matched = 0;
            break;
        }
        pos += n;
        left -= (size_t)n;
        st->restore_buf_len++;
    }

    if (matched && st->restore_buf_len == 6) {
        **outbuf =
            (char)toDecml(src->hex_to_int(st->restore_buf[4]), src->hex_to_int(st->restore_buf[5]));
        *outbuf += 1;
        *outbytesleft -= 1;
        st->hex_restored = 1;
        *inbuf = (char *)pos;
        *inbytesleft = left;
        st->restore_buf_len = 0;
        return RESTORE_WRITTEN;
    }
    if (matched) {
        // Ended between characters inside a possible sequence.
        ICV_ASSERT(left == 0, "src_len == 0");
        *inbuf = (char *)pos;
        *inbytesleft = 0;
        return RESTORE_PENDING;
    }

    // No sequence: what earlier calls held back is text after all.
    st->_errno = 0;
    st->restore_buf_len = carried;
    if (carried > 0 &&
        !write_waiting(st, st->restore_buf, &st->restore_buf_len, outbuf, outbytesleft))
        return RESTORE_E2BIG;
    if (src->post_convert)
        src->post_convert(st->from_enc_udata);
    st->_errno = 0;
    return RESTORE_NONE;
}
