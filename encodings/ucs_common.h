/*
 * Constants and helpers shared by codecs whose characters are Unicode-like:
 * the replacement character as UCS-4, the two hex-sequence prefixes (the
 * engine's, from hex_prefixes.h), and the ASCII hexadecimal digit test. Each
 * including source gets its own copy.
 */
#ifndef ICV_UCS_COMMON_H
#define ICV_UCS_COMMON_H

#include <stdint.h>

#include "generic_iconv/hex_prefixes.h"

static const uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {0x3F}; /* "?" */

static inline int ascii_hex_to_int(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return (int)(c - '0');
    if (c >= 'A' && c <= 'F')
        return (int)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return (int)(c - 'a' + 10);
    return -1;
}

#endif
