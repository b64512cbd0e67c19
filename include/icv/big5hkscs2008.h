/*
 * What the module exports of the Big5-HKSCS:2008 codec besides its
 * descriptor (big5hk2008_desc, icv/generic_iconv.h): its mapping tables, the
 * composition table of its pairings with a Unicode form, and the dense
 * wide-character code of the Big5-HK locale (zh_HK.BIG5HK), which the
 * codec's wide-character reader and writer convert through.
 */
#ifndef ICV_BIG5HKSCS2008_H
#define ICV_BIG5HKSCS2008_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* pinc -> Big5 code of the four codes that stand for a letter and a mark,
 * ordered by pinc; hkscs2008_pinc_tab is the same four rows the other way,
 * ordered by code. */
ICV_EXPORT extern const code_pair pinc_hkscs2008_tab[4];
ICV_EXPORT extern const code_pair hkscs2008_pinc_tab[4];

/* Code point -> Big5 code, ordered by code point. */
ICV_EXPORT extern const code_pair unicode_big5hk2008_tab[18470];

/* Big5 code -> code point, ordered by code. Of unknown bound: a module links
 * one of two variants, a one-row placeholder when none of its pairings reads
 * Big5, every Big5 code when one does. The codec searches the rows of the
 * variant linked, whose count is beside it. */
ICV_EXPORT extern const code_pair big5hk2008_unicode_tab[];

/* The composition table of every pairing of a Unicode form with Big5-HKSCS. */
ICV_EXPORT extern const comp_row unicode_comp_hk_tab[4];

/*
 * The dense wide-character code of the Big5-HK locale, as the C library's
 * multibyte functions use it; `reserved` is not read.
 *
 * __mbtowc_dense_big5hk: the character in s[0..n) to *pwc (pwc may be
 * NULL): returns 1 or 2, the bytes it occupies; 0 for NUL, and 0 when s is
 * NULL (the code has no shift state); -1 when n is 0 or the input ends
 * inside a character (errno untouched), or, with errno EILSEQ, when the
 * bytes are no character.
 *
 * __wctomb_dense_big5hk: the dense value wc as its 1 or 2 bytes at s:
 * returns their count; 0 when s is NULL; -1, writing nothing and errno
 * untouched, for a value outside the code.
 */
ICV_EXPORT int __mbtowc_dense_big5hk(void *reserved, uint32_t *pwc, const unsigned char *s,
                                     size_t n);
ICV_EXPORT int __wctomb_dense_big5hk(void *reserved, unsigned char *s, uint32_t wc);

#ifdef __cplusplus
}
#endif

#endif
