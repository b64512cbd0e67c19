/*
 * The call without input: the caller's input has ended, or it wants the
 * handle back in its initial state. With an output buffer, whatever the
 * handle holds is written first (text of an unfinished hex sequence, then a
 * letter that waited for a combining mark), each list all or nothing; then
 * both codecs' user data go back to their initial state. Without an output
 * buffer only the codecs are reset, and the pending characters stay.
 */
#include <errno.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

/* Writes the letter that waits in comp_buf on its own. */
static int generic_iconv_reset(generic_iconv_state *st, char **outbuf, size_t *outbytesleft)
{
    ICV_ASSERT(st->from_enc != st->to_enc, "st->from_enc != st->to_enc");
    return write_waiting(st, st->comp_buf, &st->comp_buf_len, outbuf, outbytesleft);
}

size_t generic_iconv_end_of_input(generic_iconv_state *st, char **outbuf, size_t *outbytesleft)
{
    const encoding_desc *src = st->from_enc;
    const encoding_desc *dst = st->to_enc;
    st->_errno = 0;

    if (outbuf != NULL && *outbuf != NULL) {
        if (src->post_convert)
            src->post_convert(st->from_enc_udata);
        if (st->restore_buf_len > 0 &&
            !write_waiting(st, st->restore_buf, &st->restore_buf_len, outbuf, outbytesleft)) {
            errno = E2BIG;
            return (size_t)-1;
        }
        if (st->comp_buf_len > 0 && !generic_iconv_reset(st, outbuf, outbytesleft)) {
            errno = E2BIG;
            return (size_t)-1;
        }
        if (dst->output_reset) {
            int r = dst->output_reset(st, (unsigned char *)*outbuf, *outbytesleft);
            if (st->_errno == E2BIG) {
                errno = E2BIG;
                return (size_t)-1;
            }
            if (r > 0) {
                *outbuf += r;
                *outbytesleft -= (size_t)r;
            }
        }
    }

    st->_errno = 0;
    if (src->init_udata)
        src->init_udata(&st->from_enc_udata);
    if (dst->init_udata)
        dst->init_udata(&st->to_enc_udata);
    return 0;
}
