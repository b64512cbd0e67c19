/*
 * UCS-2, big-endian: every character is one 16-bit unit, high byte first.
 * The internal code (inc) is the code point itself.
 *
 * U+FEFF is no character: it is consumed wherever it stands and produces
 * nothing. Surrogates (U+D800..U+DFFF), U+FFFE and U+FFFF are illegal; no
 * code point above U+FFFF has a form. The byte order is fixed: the input is
 * never examined for a byte-order mark and none is ever written.
 *
 * The codec is reached through `ucs2be_desc` (icv/generic_iconv.h); these
 * declarations serve the pair's fast path and the unit tests.
 */
#ifndef ICV_ENCODINGS_UCS_2_H
#define ICV_ENCODINGS_UCS_2_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/*
 * User data of one side: a malloc'd block of 8 bytes. Only the low 12 bits
 * of `state` are the codec's, as three 4-bit fields; the other bits are left
 * as they are.
 */
typedef struct ucs2_udata {
    uint32_t state;
    uint32_t unused;
} ucs2_udata;
static_assert(sizeof(ucs2_udata) == 8, "the UCS-2 user data is one 8-byte block");

inline constexpr uint32_t UCS2_SETUP_MASK = 0x00Fu; /* 0: not set up yet, 1: set up */
inline constexpr uint32_t UCS2_ORDER_MASK = 0x0F0u; /* 0: big-endian */
inline constexpr uint32_t UCS2_MARK_MASK = 0xF00u;  /* 1 after set-up */
inline constexpr uint32_t UCS2_STATE_FIELDS = UCS2_SETUP_MASK | UCS2_ORDER_MASK | UCS2_MARK_MASK;
/* The three fields once set up: set-up 1, big-endian, mark 1. */
inline constexpr uint32_t UCS2_STATE_SET_UP = 0x101u;

/* Allocates the block when *udata is NULL, then clears the three fields.
 * Returns ICV_UDATA_READY, or ICV_UDATA_FAILED with errno ENOMEM when the
 * block cannot be allocated. */
int init_unicode_udata(void **udata);

/* Set-up of a state word: set-up 1, byte order big-endian, mark 1. */
void assign_endianness(uint32_t *state);
/* Would look at the input for a byte-order mark; the order is fixed, so it changes nothing. */
void detect_endianness(uint32_t *state, const unsigned char *input);
/* assign_endianness, then detect_endianness. */
void set_endianness(uint32_t *state, const unsigned char *input);

/* Reads one unit: 2 consumed (a character, U+FEFF as ICV_NO_CHAR, or EILSEQ),
 * or ICV_INCOMPLETE with EINVAL when fewer than 2 bytes are left. */
int read_ucs2_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                   uint32_t *inc);

/* Writes the low 16 bits of inc, high byte first: 2, or ICV_NO_ROOM with E2BIG. */
int output_ucs2_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                     size_t outbytesleft);

/* One UCS-4 value equal to the inc (a pinc included): ICV_ONE_UCS4;
 * ICV_NO_CHAR: ICV_NO_FORM. */
int ucs2_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* The first UCS-4 value as an inc: ICV_ONE_UCS4; ICV_NO_MAPPING when it has
 * no UCS-2 form. */
int ucs4_to_ucs2_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
