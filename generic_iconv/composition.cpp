/*
 * Composition of code-point sequences. Some target characters stand for a
 * base letter followed by a combining mark; the composition table lists such
 * sequences with the pinc that stands for each. While reading, a character
 * that may begin a sequence is held in comp_buf and the next characters are
 * read ahead; a whole sequence becomes its pinc. Codes read ahead that do not
 * complete a sequence are read again by the next passes rather than kept.
 */
#include <errno.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

int compose_match(const uint32_t *buf, size_t buf_len, const comp_row *tab, size_t comp_len,
                  uint32_t *inc)
{
    ICV_ASSERT(buf_len && comp_len && inc, "buf_len && comp_len && inc");
    for (size_t r = 0; r < comp_len; r++) {
        if (tab[r].seq_len < buf_len)
            continue;
        size_t i = 0;
        while (i < buf_len && tab[r].seq[i] == buf[i])
            i++;
        if (i < buf_len)
            continue;
        if (tab[r].seq_len == buf_len) {
            *inc = tab[r].pinc;
            return 1;
        }
        return 0;
    }
    return -1;
}

/* The step's character is the first code of comp_buf: carried codes other
 * than that one stay; codes read in this step leave (they are read again). */
static int take_first_code(generic_iconv_state *st, size_t carried, size_t first_read_len,
                           uint32_t *inc)
{
    *inc = st->comp_buf[0];
    size_t keep = carried > 0 ? carried - 1 : 0;
    memmove(st->comp_buf, st->comp_buf + 1, keep * sizeof st->comp_buf[0]);
    st->comp_buf_len = keep;
    st->_errno = 0;
    // A carried code's bytes were consumed by an earlier call.
    return carried > 0 ? 0 : (int)first_read_len;
}

/* Input used up inside a possible sequence: everything read is consumed and
 * the codes wait in comp_buf for the next call. */
static int wait_for_more(generic_iconv_state *st, size_t consumed, uint32_t *inc)
{
    *inc = ICV_NO_CHAR;
    if (st->from_enc->pre_convert)
        st->from_enc->pre_convert(st->from_enc_udata);
    return (int)consumed;
}

int compose_read(generic_iconv_state *st, const unsigned char *in, size_t left, uint32_t *inc)
{
    const size_t carried = st->comp_buf_len;
    int n = read_source_char(st, in, left, inc);
    if (st->_errno != 0) {
        // A letter carried from an earlier call is written alone before the
        // bad unit is handled, as a failed look-ahead is within one call.
        // A unit cut short may still complete, so that one keeps waiting,
        // unless the text ends here.
        if (carried > 0 && (st->_errno != EINVAL || input_ends_text(st)))
            return take_first_code(st, carried, 0, inc);
        return n;
    }
    if (*inc == ICV_NO_CHAR) {
        // Bytes that are no character (a byte-order mark) after a letter
        // waiting from an earlier call. ICV_COMP_COMPOSE leaves comp_buf as
        // it is: at a call boundary they do not break the sequence.
        // ICV_COMP_COMPOSE_UNCUT takes the letter alone, as within a call;
        // these bytes are read again.
        if (carried > 0 && st->comp_mode == ICV_COMP_COMPOSE_UNCUT)
            return take_first_code(st, carried, 0, inc);
        if ((size_t)n == left)
            return wait_for_more(st, (size_t)n, inc);
        return n;
    }

    const size_t first_len = (size_t)n;
    size_t consumed = first_len;
    st->comp_buf[st->comp_buf_len++] = *inc;
    for (;;) {
        uint32_t pinc = 0;
        int m =
            compose_match(st->comp_buf, st->comp_buf_len, st->comp_tab, st->comp_tab_len, &pinc);
        if (m == 1) {
            *inc = pinc;
            st->comp_buf_len = 0;
            return (int)consumed;
        }
        if (m < 0)
            return take_first_code(st, carried, first_len, inc);

        if (consumed == left)
            return wait_for_more(st, consumed, inc);
        uint32_t next = ICV_NO_CHAR;
        int k = read_source_char(st, in + consumed, left - consumed, &next);
        if (st->_errno == EINVAL && !input_ends_text(st)) {
            // The next unit is only cut short by the end of this call's input:
            // the sequence may still complete, so what was read waits, exactly
            // as when the input ends between units. The cut unit is then
            // reported on its own. (At the end of the text no more input comes.)
            st->_errno = 0;
            return wait_for_more(st, consumed, inc);
        }
        if (st->_errno != 0) // reported when that character is read on its own
            return take_first_code(st, carried, first_len, inc);
        if (next == ICV_NO_CHAR) {
            // They end the sequence; in ICV_COMP_COMPOSE, when they end the
            // call's input, what was read waits instead.
            if (consumed + (size_t)k < left || st->comp_mode == ICV_COMP_COMPOSE_UNCUT)
                return take_first_code(st, carried, first_len, inc);
            return wait_for_more(st, consumed + (size_t)k, inc);
        }
        consumed += (size_t)k;
        st->comp_buf[st->comp_buf_len++] = next;
    }
}

int write_expanded_pinc(generic_iconv_state *st, uint32_t pinc, char **outbuf, size_t *outbytesleft)
{
    const comp_row *row = NULL;
    for (size_t r = 0; r < st->comp_tab_len; r++) {
        if (st->comp_tab[r].pinc == pinc) {
            row = &st->comp_tab[r];
            break;
        }
    }
    if (row == NULL)
        return 1; // a pinc without a row writes nothing
    const icv_write_fn write = st->to_wchar ? st->to_enc->output_wchar : st->to_enc->output_char;
    for (uint64_t i = 0; i < row->seq_len && i < 4; i++) {
        int r = write(st, row->seq[i], (unsigned char *)*outbuf, *outbytesleft);
        if (r <= 0)
            return 0; // the caller takes the whole list back
        *outbuf += r;
        *outbytesleft -= (size_t)r;
    }
    return 1;
}
