/*
 * The dense wide-character code of the Big5-HK locale (zh_HK.BIG5HK).
 *
 * Every multibyte character has one 32-bit value, the two-byte characters
 * packed without gaps, 157 trail positions per lead byte:
 *   one byte b, 00..7F            b
 *   lead L 81..FE, trail T 40..7E  256 + (L - 0x81) * 157 + (T - 0x40)
 *   lead L 81..FE, trail T A1..FE  256 + (L - 0x81) * 157 + 63 + (T - 0xA1)
 * so 81 40 is 256 and FE FE is 20037; 128..255 are not used. The code covers
 * every lead/trail pair of the byte format, assigned or not.
 *
 * __mbtowc_dense_big5hk and __wctomb_dense_big5hk are exported (declared in
 * icv/generic_iconv.h); the codec calls them through the two wrappers below.
 */
#ifndef ICV_LOCALE_ZH_HK_BIG5HK_H
#define ICV_LOCALE_ZH_HK_BIG5HK_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/* The highest value of the dense code. */
inline constexpr uint32_t BIG5HK_DENSE_MAX = 20037;

/* Bytes at s (at most n) to a dense value: 1 or 2, 0 for NUL, -1 when the input
 * ends inside a character or (errno EILSEQ) is no character. */
static inline int big5hk2008_to_wc(uint32_t *pwc, const unsigned char *s, size_t n)
{
    return __mbtowc_dense_big5hk(NULL, pwc, s, n);
}

/* A dense value to its 1 or 2 bytes at s; -1 for a value outside the code. */
static inline int wc_to_big5hk(unsigned char *s, uint32_t wc)
{
    return __wctomb_dense_big5hk(NULL, s, wc);
}

#endif
