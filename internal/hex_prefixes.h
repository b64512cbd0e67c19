/*
 * The prefixes of the hex sequences as UCS-4: "IL--" before each byte of an
 * illegal character, "NI--" before each byte of a non-identical one. The
 * engine writes them (hex replacement); codecs whose characters are
 * Unicode-like point their descriptors at them, so that the hex restore
 * recognises them in the input. Each including source gets its own copy.
 */
#ifndef ICV_HEX_PREFIXES_H
#define ICV_HEX_PREFIXES_H

#include <stdint.h>

static const uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[4] = {0x49, 0x4C, 0x2D, 0x2D}; /* IL-- */
static const uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[4] = {0x4E, 0x49, 0x2D, 0x2D};  /* NI-- */

#endif
