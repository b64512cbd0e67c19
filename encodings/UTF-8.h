/*
 * UTF-8 (The Unicode Standard, chapter 3, table 3-7 "Well-Formed UTF-8 Byte
 * Sequences"): a code point in 1 to 4 bytes. The internal code (inc) is the
 * code point itself.
 *
 *   U+0000..U+007F      00..7F
 *   U+0080..U+07FF      C2..DF 80..BF
 *   U+0800..U+0FFF      E0     A0..BF 80..BF
 *   U+1000..U+CFFF      E1..EC 80..BF 80..BF
 *   U+D000..U+D7FF      ED     80..9F 80..BF
 *   U+E000..U+FFFF      EE..EF 80..BF 80..BF
 *   U+10000..U+3FFFF    F0     90..BF 80..BF 80..BF
 *   U+40000..U+FFFFF    F1..F3 80..BF 80..BF 80..BF
 *   U+100000..U+10FFFF  F4     80..8F 80..BF 80..BF
 *
 * Anything else is ill-formed: overlong forms, surrogate code points, values
 * above U+10FFFF, stray continuation bytes, C0, C1 and F5..FF. One illegal
 * unit is the maximal subpart (the same chapter, "U+FFFD Substitution of
 * Maximal Subparts"): the longest prefix of a well-formed sequence found
 * there, or else the single byte. So ED A0 80 is three illegal units.
 *
 * U+FEFF (EF BB BF) produces nothing wherever it stands; U+FFFE and U+FFFF
 * are characters. The writer never writes a byte-order mark.
 *
 * The codec is reached through `utf8_desc` (icv/generic_iconv.h); these
 * declarations serve the unit tests. It has no user data.
 */
#ifndef ICV_ENCODINGS_UTF_8_H
#define ICV_ENCODINGS_UTF_8_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/* Reads one character: its byte count (U+FEFF as ICV_NO_CHAR); EILSEQ with
 * the length of the maximal subpart; EINVAL with ICV_INCOMPLETE for a well-formed prefix
 * cut off by the end of the input. */
int read_utf8_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                   uint32_t *inc);

/* Writes one scalar value in 1 to 4 bytes: the count, ICV_NO_ROOM with E2BIG, or
 * ICV_NO_FORM without writing for a value that has no UTF-8 form. */
int output_utf8_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                     size_t outbytesleft);

/* A scalar value or a pinc as one UCS-4 value: ICV_ONE_UCS4; anything else:
 * ICV_NO_FORM. */
int utf8_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* The first UCS-4 value, a scalar value or a pinc, as the inc: ICV_ONE_UCS4;
 * else ICV_NO_MAPPING. */
int ucs4_to_utf8_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
