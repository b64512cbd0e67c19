/*
 * A stand-in conversion module for the host's tests, built in several
 * variants: TEST-IN%TEST-OUT is a working module that copies bytes; the
 * others each lack something a host must notice.
 *
 * The copy converter: 0xFF is illegal (EILSEQ, not consumed); '?' counts as
 * a character not converted identically; 'W' is written 8 times (all or
 * nothing, E2BIG when that does not fit); a '\' that ends a call's input is
 * held back and written by the next call or the end-of-input call, like a
 * letter waiting for a combining mark (an illegal byte leaves it waiting).
 *
 * Variant switches: FAKE_LIB_VERSION (default 1), FAKE_OMIT_VERSION,
 * FAKE_OMIT_ICONV, FAKE_OMIT_OPEN_ATTR (also drops _icv_iconvstr), and
 * FAKE_BREAK_CONTRACT: the copy converter misreports what it did when a
 * call's input starts with one of these bytes: 'O' claims 16 bytes more output than there was
 * room for, 'I' moves the input pointer without lowering the count, 'S'
 * reports success with the byte left unconsumed, 'E' fails without setting
 * errno, 'C' copies the whole input and counts (size_t) -2 characters not
 * converted identically; its _icv_iconvstr counts (size_t) -2 such characters for an
 * input that starts with 'C', else reports more input left than it was
 * given. FAKE_OPEN_FAILS: _icv_open fails without setting errno.
 *
 * Every variant counts in fake_loads how often its file was loaded.
 */
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef FAKE_LIB_VERSION
#define FAKE_LIB_VERSION 1
#endif

#ifndef FAKE_OMIT_VERSION
EXPORT const int32_t _lib_version = FAKE_LIB_VERSION;
#endif

#define WIDE_OUTPUT 8 /* bytes written for each 'W' */

EXPORT int fake_loads;

__attribute__((constructor)) static void count_load(void)
{
    ++fake_loads;
}

#ifdef FAKE_BREAK_CONTRACT
/* 1 when `c` made the call misreport (the call then returns `*result`). */
static int misreport(char c, char **inbuf, size_t *inleft, char **outbuf, size_t *outleft,
                     size_t *result)
{
    *result = 0;
    switch (c) {
    case 'O':
        *outbuf += *outleft + 16;
        *outleft = 0;
        ++*inbuf;
        --*inleft;
        return 1;
    case 'I':
        ++*inbuf;
        return 1;
    case 'S':
        return 1;
    case 'E':
        errno = 0;
        *result = (size_t)-1;
        return 1;
    case 'C':
        if (*outleft < *inleft)
            return 0;
        memcpy(*outbuf, *inbuf, *inleft);
        *outbuf += *inleft;
        *outleft -= *inleft;
        *inbuf += *inleft;
        *inleft = 0;
        *result = (size_t)-2;
        return 1;
    default:
        return 0;
    }
}
#endif

struct fake_state {
    int flags;
    int held; /* a '\' waits */
};

EXPORT void *_icv_open(void)
{
#ifdef FAKE_OPEN_FAILS
    errno = 0;
    return (void *)-1;
#endif
    struct fake_state *st = calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return (void *)-1;
    }
    return st;
}

#ifndef FAKE_OMIT_OPEN_ATTR
EXPORT void *_icv_open_attr(int flags, void *reserved)
{
    (void)reserved;
    struct fake_state *st = _icv_open();
    if (st != (void *)-1)
        st->flags = flags;
    return st;
}
#endif

EXPORT void _icv_close(void *cd)
{
    if (cd == NULL) {
        errno = EBADF;
        return;
    }
    free(cd);
}

#ifndef FAKE_OMIT_ICONV
static int put(char **outbuf, size_t *outleft, char c)
{
    if (*outleft == 0) {
        errno = E2BIG;
        return 0;
    }
    *(*outbuf)++ = c;
    --*outleft;
    return 1;
}

EXPORT size_t _icv_iconv(void *cd, char **inbuf, size_t *inleft, char **outbuf, size_t *outleft)
{
    struct fake_state *st = cd;
    if (st == NULL) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (inbuf == NULL || *inbuf == NULL) {
        if (outbuf != NULL && *outbuf != NULL && st->held) {
            if (!put(outbuf, outleft, '\\'))
                return (size_t)-1;
            st->held = 0;
        }
        return 0;
    }
    size_t replaced = 0;
    while (*inleft > 0) {
        if ((unsigned char)**inbuf == 0xFF) { /* a held '\\' keeps waiting */
            errno = EILSEQ;
            return (size_t)-1;
        }
#ifdef FAKE_BREAK_CONTRACT
        size_t result;
        if (misreport(**inbuf, inbuf, inleft, outbuf, outleft, &result))
            return result;
#endif
        if (st->held) {
            if (!put(outbuf, outleft, '\\'))
                return (size_t)-1;
            st->held = 0;
        }
        /* Copy the plain bytes before the next special one in one go. */
        const size_t span = *inleft < *outleft ? *inleft : *outleft;
        const char *in = *inbuf;
        size_t plain = span;
        static const char specials[] = {(char)0xFF, '?', '\\', 'W'};
        for (size_t i = 0; i < sizeof specials; ++i) {
            const char *hit = memchr(in, specials[i], plain);
            if (hit != NULL)
                plain = (size_t)(hit - in);
        }
        memcpy(*outbuf, in, plain);
        *inbuf += plain;
        *inleft -= plain;
        *outbuf += plain;
        *outleft -= plain;
        if (*inleft == 0)
            break;
        const char c = **inbuf;
        if ((unsigned char)c == 0xFF)
            continue; /* reported at the top */
        if (c == '\\' && *inleft == 1) {
            st->held = 1;
        } else if (c == 'W') {
            if (*outleft < WIDE_OUTPUT) {
                errno = E2BIG;
                return (size_t)-1;
            }
            memset(*outbuf, 'W', WIDE_OUTPUT);
            *outbuf += WIDE_OUTPUT;
            *outleft -= WIDE_OUTPUT;
        } else {
            if (!put(outbuf, outleft, c))
                return (size_t)-1;
            if (c == '?')
                ++replaced;
        }
        ++*inbuf;
        --*inleft;
    }
    return replaced;
}
#endif

EXPORT int _icv_iconvctl(void *cd, int request, void *arg)
{
    struct fake_state *st = cd;
    switch (request) {
    case 1: /* CVCTL_GET_FLAGS */
        *(int *)arg = st->flags;
        return 0;
    case 4: /* CVCTL_SET_FLAGS */
        st->flags = *(int *)arg;
        return 0;
    default:
        errno = ENOTSUP;
        return -1;
    }
}

#ifndef FAKE_OMIT_OPEN_ATTR
EXPORT size_t _icv_iconvstr(char *in_str, size_t *in_left, char *out_str, size_t *out_left,
                            int conv_flags)
{
    (void)conv_flags;
    const size_t n = *in_left < *out_left ? *in_left : *out_left;
    memcpy(out_str, in_str, n);
    *in_left -= n;
    *out_left -= n;
#ifdef FAKE_BREAK_CONTRACT
    if (n > 0 && in_str[0] == 'C')
        return (size_t)-2;
    *in_left += n + 1;
#endif
    if (*in_left > 0) {
        errno = E2BIG;
        return (size_t)-1;
    }
    return 0;
}
#endif
