/*
 * Hex restore: the reverse of the hex replacement. With a restore flag set,
 * six source characters "IL--" or "NI--" followed by two hexadecimal digits
 * are written as the one byte they stand for, straight into the output. A
 * possible sequence cut off by the end of a call's input, between characters
 * or inside one, waits in restore_buf; the next call continues the match with
 * its first character. When it turns out not to be a sequence, only its first
 * character is text for sure: the ones after it are matched again, followed
 * by the new input, exactly as within one call, so that where the calls are
 * cut does not change the result.
 */
#include <errno.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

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

namespace
{

/* How far a possible sequence went from a given start. */
struct sequence_match {
    enum {
        WHOLE,   /* six characters: a sequence */
        WAITS,   /* the input ended between characters inside a possible sequence */
        CUT,     /* the input ended inside a character that may go on the sequence */
        NO_MATCH /* not a sequence */
    } end;
    uint32_t chars[6]; /* the characters that matched, held ones first */
    size_t len;
    const unsigned char *pos; /* the input after the characters read */
    size_t left;
};

/* Matches a sequence that begins with the `held` characters of earlier calls
 * and goes on at `in`. Read errors only end the match: the input is read
 * again the ordinary way, where they count. */
sequence_match match_from(generic_iconv_state *st, const uint32_t *held, size_t n_held,
                          const unsigned char *in, size_t left)
{
    const encoding_desc *src = st->from_enc;
    sequence_match m = {sequence_match::NO_MATCH, {}, 0, in, left};
    const uint32_t *prefix = NULL;
    while (m.len < 6) {
        uint32_t c = ICV_NO_CHAR;
        size_t n = 0;
        if (m.len < n_held) {
            c = held[m.len];
        } else if (m.left == 0) {
            m.end = sequence_match::WAITS;
            return m;
        } else {
            int r = read_source_char(st, m.pos, m.left, &c);
            if (st->_errno == EINVAL && m.len > 0 && !input_ends_text(st)) {
                // Cut short only by the end of this call's input (the end of
                // the text has no more input).
                st->_errno = 0;
                m.end = sequence_match::CUT;
                return m;
            }
            if (st->_errno != 0 || r <= 0) {
                st->_errno = 0;
                return m;
            }
            n = (size_t)r;
        }
        if (m.len == 0)
            prefix = choose_prefix(st, c);
        if (prefix == NULL ||
            (m.len < 4 ? c != prefix[m.len] : src->hex_to_int(c) == ICV_NOT_HEX_DIGIT))
            return m;
        m.chars[m.len++] = c;
        m.pos += n;
        m.left -= n;
    }
    m.end = sequence_match::WHOLE;
    return m;
}

} // namespace

enum restore_outcome hex_restore_attempt(generic_iconv_state *st, char **inbuf, size_t *inbytesleft,
                                         char **outbuf, size_t *outbytesleft)
{
    const encoding_desc *src = st->from_enc;
    const size_t held = st->restore_buf_len;
    const unsigned char *in = (const unsigned char *)*inbuf;

    // Held characters that begin no sequence, counted from the first.
    size_t text = 0;
    sequence_match m = match_from(st, st->restore_buf, held, in, *inbytesleft);
    while (m.end == sequence_match::NO_MATCH && text < held) {
        text++;
        m = match_from(st, st->restore_buf + text, held - text, in, *inbytesleft);
    }
    if (text > 0) {
        uint64_t n = text;
        if (!write_waiting(st, st->restore_buf, &n, outbuf, outbytesleft))
            return RESTORE_E2BIG; // all of them stay pending
        memmove(st->restore_buf, st->restore_buf + text, (held - text) * sizeof st->restore_buf[0]);
        st->restore_buf_len = held - text;
    }
    if (text > 0 || m.end == sequence_match::NO_MATCH) {
        if (src->post_convert)
            src->post_convert(st->from_enc_udata);
        st->_errno = 0;
    }

    switch (m.end) {
    case sequence_match::WHOLE:
        // The text before it may have filled the output: the sequence is
        // then matched again by the next call.
        if (*outbytesleft == 0)
            return RESTORE_TEXT;
        **outbuf = (char)toDecml(src->hex_to_int(m.chars[4]), src->hex_to_int(m.chars[5]));
        *outbuf += 1;
        *outbytesleft -= 1;
        st->hex_restored = 1;
        st->restore_buf_len = 0;
        break;
    case sequence_match::WAITS:
    case sequence_match::CUT:
        ICV_ASSERT(m.left == 0 || m.end == sequence_match::CUT, "src_len == 0");
        memcpy(st->restore_buf, m.chars, m.len * sizeof m.chars[0]);
        st->restore_buf_len = m.len;
        if (m.end == sequence_match::CUT)
            st->_errno = EINVAL; // the call ends at the cut character
        *inbuf = (char *)m.pos;
        *inbytesleft = m.left;
        return RESTORE_PENDING;
    case sequence_match::NO_MATCH:
        st->restore_buf_len = 0;
        return RESTORE_NONE;
    }
    *inbuf = (char *)m.pos;
    *inbytesleft = m.left;
    return RESTORE_WRITTEN;
}
