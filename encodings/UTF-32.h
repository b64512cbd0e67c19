/*
 * UTF-32 (The Unicode Standard, chapter 3, D90): every code point in one
 * 32-bit unit. The byte order is the descriptor's: `utf32be_desc` and
 * `utf32le_desc` are instances of the same operations. The internal code
 * (inc) is the code point itself.
 *
 * A unit above 10FFFF or in D800..DFFF is an illegal unit of 4 bytes; fewer
 * than 4 bytes at the end of the input are incomplete.
 *
 * U+FEFF produces nothing wherever it stands; U+FFFE and U+FFFF are
 * characters. The writer never writes a byte-order mark.
 *
 * The codec is reached through `utf32be_desc` and `utf32le_desc`
 * (icv/generic_iconv.h), whose reader and writer are the two instances of
 * read_utf32_char<order> and output_utf32_char<order> in UTF-32.cpp.
 * The codec has no user data.
 */
#ifndef ICV_ENCODINGS_UTF_32_H
#define ICV_ENCODINGS_UTF_32_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/* A scalar value or a pinc as one UCS-4 value: ICV_ONE_UCS4; anything else:
 * ICV_NO_FORM. */
int utf32_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* The first UCS-4 value, a scalar value or a pinc, as the inc: ICV_ONE_UCS4;
 * else ICV_NO_MAPPING. */
int ucs4_to_utf32_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
