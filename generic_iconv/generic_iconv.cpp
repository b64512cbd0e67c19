/*
 * The generic conversion engine: opening and closing a handle's codec state,
 * and the conversion call with its one-character-per-pass loop.
 *
 * A pass reads one source character (or one composition sequence), builds its
 * output list and writes it all or nothing; only then is the character
 * committed (the caller's input pointer advanced). So after any failure the
 * input pointer stands at the first character not converted, and the caller
 * repeats the call from there.
 */
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

extern "C" ICV_EXPORT int _generic_iconv_open(generic_iconv_state *st)
{
    ICV_ASSERT(st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL,
               "st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL");
    ICV_ASSERT(!st->from_wchar || !st->to_wchar, "!st->from_wchar || !st->to_wchar");
    ICV_ASSERT(st->from_wchar ? (NULL != st->from_enc->read_wchar) : 1,
               "st->from_wchar? (NULL != st->from_enc->read_wchar): 1");
    ICV_ASSERT(st->to_wchar ? (NULL != st->to_enc->output_wchar) : 1,
               "st->to_wchar? (NULL != st->to_enc->output_wchar): 1");

    // Looked up once here rather than on every call: the walk over the
    // build's entries costs as much as converting a few characters.
    st->fast_path = icv_fast_path_for(st);
    int ok = 1;
    if (st->from_enc->init_udata)
        ok = st->from_enc->init_udata(&st->from_enc_udata) > 0;
    if (ok && st->to_enc->init_udata)
        ok = st->to_enc->init_udata(&st->to_enc_udata) > 0;

    // The transliteration module is optional: without it CVB_TRANSLIT does nothing.
    st->translit_handle = dlopen(icv_translit_module_path, RTLD_LAZY);
    if (st->translit_handle)
        st->translit_func = (icv_translit_fn)dlsym(st->translit_handle, "transliterate");
    return ok;
}

extern "C" ICV_EXPORT void _generic_iconv_close(generic_iconv_state *st)
{
    if (st->from_enc_udata) {
        free(st->from_enc_udata);
        st->from_enc_udata = NULL;
    }
    if (st->to_enc_udata) {
        free(st->to_enc_udata);
        st->to_enc_udata = NULL;
    }
    if (st->translit_handle)
        dlclose(st->translit_handle);
}

namespace
{

enum pass_result {
    PASS_NEXT,      /* the character was committed (or dropped); go on */
    PASS_END,       /* end the call here: `_errno` says whether it failed */
    PASS_E2BIG_NOW, /* return E2BIG at once, without the end-of-call steps */
};

/* What one pass found out about its character. */
struct pass_char {
    const unsigned char *pos; /* where the character starts */
    size_t left;              /* input bytes from there */
    uint32_t inc;
    size_t consumed;
};

/* Builds the output list of a character read without error. Returns the list
 * length, or -1 when the character is illegal and no flag handles it, or is
 * non-identical and CVB_NONID_STOP stops at it (the call then ends with
 * `_errno` EILSEQ). */
long convert_char(generic_iconv_state *st, const pass_char &c, uint32_t *list)
{
    if (st->from_enc == st->to_enc) {
        list[0] = c.inc;
        return 1;
    }
    uint32_t ucs4[ICV_UCS4_MAX];
    size_t ucs4_len = 0;
    if (st->direct_inc_conv) {
        int r = st->direct_inc_conv(list, c.inc);
        if (r > 0)
            return 1;
        if (r == 0) {
            // Non-identical: the UCS-4 form still serves the transliteration.
            if (st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, c.inc) <= 0)
                ucs4_len = 0;
            return nonid_char_list(st, c.pos, c.consumed, ucs4, ucs4_len, list);
        }
    } else if (st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, c.inc) > 0) {
        int r = st->to_enc->ucs4_to_inc(list, ucs4, ucs4_len);
        if (r > 0)
            return (long)((size_t)r / sizeof(uint32_t));
        return nonid_char_list(st, c.pos, c.consumed, ucs4, ucs4_len, list);
    }
    // No UCS-4 form (or the direct converter says illegal).
    long n = illegal_char_list(st, c.pos, c.consumed, list);
    if (n < 0)
        st->_errno = EILSEQ;
    return n;
}

pass_result run_pass(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                     size_t *outbytesleft)
{
    const encoding_desc *src = st->from_enc;
    pass_char c = {(const unsigned char *)*inbuf, *inbytesleft, ICV_NO_CHAR, 0};
    if (src->pre_convert)
        src->pre_convert(st->from_enc_udata);

    if (st->behavior_flags & ICV_RESTORE_FLAGS) {
        // A letter waiting for a combining mark is resolved before any restore
        // attempt, so that the restored byte cannot overtake it.
        if (st->comp_buf_len == 0) {
            switch (hex_restore_attempt(st, inbuf, inbytesleft, outbuf, outbytesleft)) {
            case RESTORE_WRITTEN:
            case RESTORE_TEXT:
                return PASS_NEXT;
            case RESTORE_PENDING:
                return PASS_END;
            case RESTORE_E2BIG:
                return PASS_E2BIG_NOW;
            case RESTORE_NONE:
                break;
            }
        }
    } else if (st->restore_buf_len > 0 &&
               !write_waiting(st, st->restore_buf, &st->restore_buf_len, outbuf, outbytesleft)) {
        // No restore flag any more: text pending from an earlier call is
        // written before what follows it can overtake it.
        return PASS_E2BIG_NOW;
    }

    // Composition state to go back to when this pass does not commit.
    uint32_t comp_saved[4] = {};
    const uint64_t comp_saved_len = st->comp_buf_len;
    if (comp_saved_len > 0)
        memcpy(comp_saved, st->comp_buf, sizeof comp_saved);

    int n;
    if (composes_when_reading(st))
        n = compose_read(st, c.pos, c.left, &c.inc);
    else
        n = read_source_char(st, c.pos, c.left, &c.inc);
    c.consumed = (size_t)(n > 0 ? n : 0);

    uint32_t list[ICV_LIST_MAX];
    long list_len = 0;
    int cut_short = 0;
    if (st->_errno != 0) {
        if (st->_errno == EINVAL && input_ends_text(st))
            cut_short = 1;
        if (st->_errno == EILSEQ || cut_short)
            // A cut-short character is all the input left: its hex form keeps every byte.
            list_len = illegal_char_list(st, c.pos, cut_short ? c.left : c.consumed, list);
        else
            list_len = -1;
    } else if (c.inc == 0) {
        if (st->via_iconvstr)
            list_len = (st->behavior_flags & CVB_STR_SKIP_NUL) ? 0 : -1; // a NUL ends a string
        else {
            list[0] = 0; // outside a string conversion NUL is written as is
            list_len = 1;
        }
    } else if (c.inc == ICV_NO_CHAR) {
        list_len = 0; // bytes that are no character, such as a byte-order mark
    } else {
        list_len = convert_char(st, c, list);
    }

    if (list_len >= 0)
        write_output_list(st, list, (size_t)list_len, outbuf, outbytesleft);
    if (list_len < 0 || st->_errno == E2BIG) {
        st->comp_buf_len = comp_saved_len;
        if (comp_saved_len > 0)
            memcpy(st->comp_buf, comp_saved, sizeof comp_saved);
        return PASS_END;
    }

    // Commit. A write that failed without E2BIG drops the character.
    if (cut_short) {
        // A last-input call ends the text as a one-shot conversion does; the
        // report keeps the one-shot condition's name.
        ICV_ASSERT(input_ends_text(st), "st->via_iconvstr");
        c.consumed = c.left;
    }
    st->_errno = 0;
    st->saved_bytes_len = 0;
    *inbuf += c.consumed;
    *inbytesleft -= c.consumed;
    return PASS_NEXT;
}

} // namespace

extern "C" ICV_EXPORT size_t _generic_iconv(generic_iconv_state *st, char **inbuf,
                                            size_t *inbytesleft, char **outbuf,
                                            size_t *outbytesleft)
{
    if (st == NULL) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (inbuf == NULL || *inbuf == NULL)
        return generic_iconv_end_of_input(st, outbuf, outbytesleft);

    st->non_id_count = 0;
    st->_errno = 0;
    errno = 0;

    // Entering the fast path costs about one batch of table searches, so after
    // a run that converted less than a couple of characters (text that keeps
    // stopping it) it is tried again only after a growing number of passes.
    // A handle whose codecs were changed after it was opened has no fast path.
    const icv_fast_path *fast = st->fast_path;
    if (fast != NULL && (fast->from != st->from_enc || fast->to != st->to_enc))
        fast = NULL;
    size_t fast_skip = 0, fast_backoff = 0;
    while (*inbytesleft > 0 && *outbytesleft > 0) {
        if (fast_skip > 0) {
            fast_skip--;
        } else if (fast != NULL && fast->applies(st)) {
            const size_t before = *inbytesleft;
            fast->run(st, inbuf, inbytesleft, outbuf, outbytesleft);
            if (*inbytesleft == 0 || *outbytesleft == 0)
                break;
            if (before - *inbytesleft >= ICV_FAST_PATH_WORTHWHILE) {
                fast_backoff = 0;
            } else {
                fast_backoff = fast_backoff == 0 ? 1 : fast_backoff * 2;
                if (fast_backoff > ICV_FAST_PATH_MAX_BACKOFF)
                    fast_backoff = ICV_FAST_PATH_MAX_BACKOFF;
                fast_skip = fast_backoff;
            }
        }
        pass_result r = run_pass(st, inbuf, inbytesleft, outbuf, outbytesleft);
        if (r == PASS_E2BIG_NOW) {
            st->_errno = E2BIG;
            errno = E2BIG;
            return (size_t)-1;
        }
        if (r == PASS_END)
            break;
    }

    if (st->_errno != 0) {
        if (st->from_enc->post_convert)
            st->from_enc->post_convert(st->from_enc_udata);
        if (st->_errno != 0) {
            errno = st->_errno;
            return (size_t)-1;
        }
    }
    if (*inbytesleft > 0 && *outbytesleft == 0) {
        st->_errno = E2BIG;
        errno = E2BIG;
        return (size_t)-1;
    }
    return (size_t)st->non_id_count;
}
