/*
 * UTF-16 (The Unicode Standard, chapter 3, D91): a code point in one 16-bit
 * unit, or above U+FFFF in a surrogate pair, a high unit D800..DBFF followed
 * by a low unit DC00..DFFF. The byte order is the descriptor's:
 * `utf16be_desc` and `utf16le_desc` are instances of the same operations.
 * The internal code (inc) is the code point itself.
 *
 * A high surrogate followed by anything but a low one is an illegal unit of
 * its own 2 bytes (the unit after it is read again); a low surrogate alone is
 * an illegal unit of 2 bytes. A single byte, or a high surrogate without the
 * unit after it, at the end of the input is incomplete.
 *
 * U+FEFF produces nothing wherever it stands, whatever the byte order (so in
 * UTF-16LE the bytes FF FE are it, and FE FF are the character U+FFFE);
 * U+FFFE and U+FFFF are characters. The writer never writes a byte-order mark.
 *
 * The codec is reached through `utf16be_desc` and `utf16le_desc`
 * (icv/generic_iconv.h), whose reader and writer are the two instances of
 * read_utf16_char<order> and output_utf16_char<order> in UTF-16.cpp.
 * The codec has no user data.
 */
#ifndef ICV_ENCODINGS_UTF_16_H
#define ICV_ENCODINGS_UTF_16_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/* A scalar value or a pinc as one UCS-4 value: ICV_ONE_UCS4; anything else:
 * ICV_NO_FORM. */
int utf16_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* The first UCS-4 value, a scalar value or a pinc, as the inc: ICV_ONE_UCS4;
 * else ICV_NO_MAPPING. */
int ucs4_to_utf16_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
