/*
 * Constants and helpers shared by codecs whose characters are Unicode-like:
 * the replacement character as UCS-4, the two hex-sequence prefixes (the
 * engine's, from hex_prefixes.h), the ASCII hexadecimal digit test, and the
 * pinc test of their UCS-4 translations. Each including source gets its own
 * copy.
 */
#ifndef ICV_UCS_COMMON_H
#define ICV_UCS_COMMON_H

#include <stdint.h>

#include "internal/hex_prefixes.h"
#include "icv/encoding_desc.h"

static const uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {0x3F}; /* "?" */

static inline int ascii_hex_to_int(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return (int)(c - '0');
    if (c >= 'A' && c <= 'F')
        return (int)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return (int)(c - 'a' + 10);
    return ICV_NOT_HEX_DIGIT;
}

/* A pinc: the translations pass it through, for a composing engine. */
static inline bool is_pinc(uint32_t v)
{
    return v >= ICV_PINC_BASE && v != ICV_NO_CHAR;
}

#endif
