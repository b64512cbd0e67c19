/*
 * The engine's output layer: turning source incs into target incs, and
 * writing an output list all or nothing, for the passes of the conversion
 * loop and for the characters that wait in the handle (end of input, hex
 * restore).
 */
#include <errno.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

size_t incs_to_incs(generic_iconv_state *st, const uint32_t *src, size_t n, uint32_t *dst)
{
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        if (st->direct_inc_conv) {
            int ret_len = st->direct_inc_conv(&dst[out], src[i]);
            ICV_ASSERT(ret_len > 0, "ret_len > 0");
            out++;
            continue;
        }
        uint32_t ucs4[ICV_UCS4_MAX];
        size_t ucs4_len = 0;
        int ret_len = st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, src[i]);
        ICV_ASSERT(ret_len > 0, "ret_len > 0");
        ret_len = st->to_enc->ucs4_to_inc(&dst[out], ucs4, ucs4_len);
        ICV_ASSERT(ret_len > 0, "ret_len > 0");
        out += (size_t)ret_len / sizeof(uint32_t);
    }
    return out;
}

/* Writes the values into out[0..room), expanding pinc values in expansion
 * mode; returns the bytes written, or -1 when a write failed. */
static long write_values(generic_iconv_state *st, const uint32_t *list, size_t n,
                         unsigned char *out, size_t room)
{
    const encoding_desc *dst = st->to_enc;
    const icv_write_fn write = st->to_wchar ? dst->output_wchar : dst->output_char;
    const int expand = st->comp_tab != NULL && st->comp_mode == 1;
    char *pos = (char *)out;
    size_t left = room;
    for (size_t i = 0; i < n; i++) {
        if (expand && list[i] >= ICV_PINC_BASE) {
            if (!write_expanded_pinc(st, list[i], &pos, &left))
                return -1;
            continue;
        }
        int r = write(st, list[i], (unsigned char *)pos, left);
        if (r <= 0)
            return -1;
        pos += r;
        left -= (size_t)r;
    }
    return (long)(room - left);
}

/* Room for one staged output list: up to 16 bytes per value covers a pinc
 * expanded into four codes of up to four bytes each. */
#define ICV_STAGE_MAX (16 * ICV_LIST_MAX)

int write_output_list(generic_iconv_state *st, const uint32_t *list, size_t n, char **outbuf,
                      size_t *outbytesleft)
{
    const encoding_desc *dst = st->to_enc;
    if (dst->pre_convert)
        dst->pre_convert(st->to_enc_udata);

    // A single value is written in place: a codec writes nothing when it does
    // not fit. A longer list is staged, so that a list that does not fit
    // leaves no partial bytes beyond what the call reports as written.
    long written;
    if (n <= 1 && !(n == 1 && list[0] >= ICV_PINC_BASE && st->comp_mode == 1)) {
        written = write_values(st, list, n, (unsigned char *)*outbuf, *outbytesleft);
    } else {
        unsigned char stage[ICV_STAGE_MAX];
        size_t room = *outbytesleft < sizeof stage ? *outbytesleft : sizeof stage;
        written = write_values(st, list, n, stage, room);
        if (written < 0 && room < *outbytesleft) {
            st->_errno = 0; // a codec wider than the stage: write in place after all
            written = write_values(st, list, n, (unsigned char *)*outbuf, *outbytesleft);
        } else if (written > 0) {
            memcpy(*outbuf, stage, (size_t)written);
        }
    }
    if (written < 0) {
        // Nothing of a character stays written.
        if (dst->post_convert)
            dst->post_convert(st->to_enc_udata);
        return 0;
    }
    *outbuf += written;
    *outbytesleft -= (size_t)written;
    return 1;
}

int write_waiting(generic_iconv_state *st, const uint32_t *waiting, uint64_t *len, char **outbuf,
                  size_t *outbytesleft)
{
    uint32_t list[ICV_LIST_MAX];
    size_t n = (size_t)*len;
    if (st->from_enc == st->to_enc)
        memcpy(list, waiting, n * sizeof *waiting);
    else
        n = incs_to_incs(st, waiting, n, list);
    if (!write_output_list(st, list, n, outbuf, outbytesleft) && st->_errno == E2BIG)
        return 0;
    *len = 0; // a write that failed otherwise drops them
    return 1;
}
