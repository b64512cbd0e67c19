/*
 * Entry points shared by converter modules: everything but _icv_open, which
 * binds a module's two codecs and is compiled per module (pairs/pair_open.cpp).
 */
#include <errno.h>
#include <stdlib.h>

#include "generic_iconv/engine_internal.h"

extern "C" ICV_EXPORT const int32_t _lib_version = 1;

extern "C" ICV_EXPORT void *_icv_open_attr(int flags, void *reserved)
{
    (void)reserved;
    void *cd = _icv_open();
    if (cd != (void *)-1)
        ((generic_iconv_state *)cd)->behavior_flags = (uint32_t)flags;
    return cd;
}

extern "C" ICV_EXPORT size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                                        size_t *outbytesleft)
{
    return _generic_iconv((generic_iconv_state *)cd, inbuf, inbytesleft, outbuf, outbytesleft);
}

extern "C" ICV_EXPORT void _icv_close(void *cd)
{
    if (cd == NULL) {
        errno = EBADF;
        return;
    }
    _generic_iconv_close((generic_iconv_state *)cd);
    free(cd);
}

extern "C" ICV_EXPORT size_t _icv_iconvstr(char *in_str, size_t *in_left, char *out_str,
                                           size_t *out_left, int conv_flags)
{
    // Only the NUL flag and the illegal-character flags mean anything to a
    // string conversion; the first illegal flag set also takes a character cut
    // short by the end of the string.
    const uint32_t string_flags =
        CVB_STR_SKIP_NUL | CVB_ILLEGAL_DROP | CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX;
    void *cd = _icv_open_attr(conv_flags & (int)string_flags, NULL);
    if (cd == (void *)-1)
        return (size_t)-1;
    generic_iconv_state *st = (generic_iconv_state *)cd;
    st->via_iconvstr = 1;

    char *in = in_str;
    char *out = out_str;
    size_t result = _icv_iconv(cd, &in, in_left, &out, out_left);
    const int err = st->_errno;
    int saved_errno = errno;
    if (err == 0) {
        // The end of the string: write what waits in the handle.
        if (_icv_iconv(cd, NULL, in_left, &out, out_left) == (size_t)-1)
            result = (size_t)-1;
        saved_errno = errno;
    } else if (err == EILSEQ || err == EINVAL) {
        _icv_iconv(cd, NULL, in_left, &out, out_left);
        saved_errno = err; // the end-of-input call cannot change what the caller is told
    }
    _icv_close(cd);
    errno = saved_errno;
    return result;
}

extern "C" ICV_EXPORT int _icv_iconvctl(void *cd, int request, void *arg)
{
    // A null handle or argument is the caller's error; reject it, change nothing.
    if (cd == NULL || arg == NULL) {
        errno = cd == NULL ? EBADF : EINVAL;
        return -1;
    }
    generic_iconv_state *st = (generic_iconv_state *)cd;
    int32_t *value = (int32_t *)arg;
    const uint32_t drop = CVB_ILLEGAL_DROP | CVB_NONID_DROP;

    switch ((unsigned)request) {
    case CVCTL_GET_FLAGS:
        *value = (int32_t)st->behavior_flags;
        break;
    case CVCTL_GET_DROP:
        *value = (st->behavior_flags & drop) != 0;
        break;
    case CVCTL_GET_TRANSLIT:
        *value = (st->behavior_flags & CVB_TRANSLIT) != 0;
        break;
    case CVCTL_SET_FLAGS:
        st->behavior_flags = (uint32_t)*value;
        break;
    case CVCTL_SET_DROP:
        st->behavior_flags = *value ? st->behavior_flags | drop : st->behavior_flags & ~drop;
        break;
    case CVCTL_SET_TRANSLIT:
        st->behavior_flags =
            *value ? st->behavior_flags | CVB_TRANSLIT : st->behavior_flags & ~CVB_TRANSLIT;
        break;
    case CVCTL_GET_QUERY_WORD:
        *value = st->query_word;
        break;
    default:
        errno = ENOTSUP;
        return -1;
    }
    return 0;
}
