/*
 * Constants and helpers shared by codecs whose characters are Unicode-like:
 * the replacement character and the two hex-sequence prefixes as UCS-4, and
 * the ASCII hexadecimal digit test. Each including source gets its own copy.
 */
#ifndef ICV_UCS_COMMON_H
#define ICV_UCS_COMMON_H

#include <stdint.h>

static const uint32_t GENERIC_UCS4_NON_ID_CHARS[1] = {0x3F};                             /* "?" */
static const uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {0x4E, 0x49, 0x2D, 0x2D};  /* NI-- */
static const uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {0x49, 0x4C, 0x2D, 0x2D}; /* IL-- */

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
