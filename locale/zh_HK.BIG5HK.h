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
 * __mbtowc_dense_big5hk and __wctomb_dense_big5hk are exported (declared, with
 * their results, in icv/big5hkscs2008.h); the codec's wide-character reader
 * and writer call them through that declaration.
 */
#ifndef ICV_LOCALE_ZH_HK_BIG5HK_H
#define ICV_LOCALE_ZH_HK_BIG5HK_H

#include <stdint.h>

#include "icv/big5hkscs2008.h"

/* The highest value of the dense code. */
inline constexpr uint32_t BIG5HK_DENSE_MAX = 20037;

#endif
