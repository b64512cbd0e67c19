/*
 * Big5-HKSCS:2008: Big5 with the Hong Kong Supplementary Character Set,
 * 2008 edition, mapped to Unicode through unicode_big5hk2008_tab (generated
 * from the committed charmap in data/).
 *
 * Byte format, one character at a time, no shift states:
 *   00..7F       one byte, ASCII;
 *   81..FE       lead byte, followed by a trail byte 40..7E or A1..FE;
 *   80, FF       illegal as a first byte.
 * The reader accepts every lead/trail pair in these ranges with a trail byte
 * of A1..FE; whether such a code is a character is decided by the mapping
 * tables. A pair with a trail byte of 40..7E that has no character is its
 * lead byte alone, illegal, where the full reverse table is linked.
 *
 * Internal code (inc): the bytes packed big-endian (0x00..0x7F, 0x8140..0xFEFE).
 * The four codes that stand for a letter with a combining mark travel as pinc
 * values instead (pinc_hkscs2008_tab / hkscs2008_pinc_tab):
 *   0x88A3 = 0xFFFF0000 (U+00EA U+0304)   0x88A5 = 0xFFFF0001 (U+00EA U+030C)
 *   0x8862 = 0xFFFF0002 (U+00CA U+0304)   0x8864 = 0xFFFF0003 (U+00CA U+030C)
 *
 * The codec is reached through `big5hk2008_desc` (icv/generic_iconv.h); these
 * declarations serve the unit tests. It has no user data and touches only the
 * handle's `_errno`, only to set it.
 */
#ifndef ICV_ENCODINGS_BIG5_HKSCS2008_H
#define ICV_ENCODINGS_BIG5_HKSCS2008_H

#include <stddef.h>
#include <stdint.h>

#include "encodings/big5hk_byte_classes.h"
#include "icv/big5hkscs2008.h"

/* The rows of the big5hk2008_unicode_tab that is linked (its count is defined
 * beside each variant of the table). Not exported. */
extern "C" const int32_t big5hk2008_unicode_tab_rows;

/* The pairs of a lead byte and a trail byte of 40..7E that the reader takes as
 * a code, one bit each (bit n of word n / 32): beside the full reverse table
 * the codes that have a row, beside the placeholder of the modules that only
 * encode every pair. Generated with the table; not exported. */
inline constexpr unsigned BIG5HK_LOW_TRAIL_PAIRS = (0xFE - 0x81 + 1) * (0x7E - 0x40 + 1);
extern "C" const uint32_t big5hk2008_low_trail_codes[(BIG5HK_LOW_TRAIL_PAIRS + 31) / 32];

/* The bit of a lead byte 81..FE and a trail byte 40..7E in big5hk2008_low_trail_codes. */
inline constexpr unsigned low_trail_code_bit(unsigned char lead, unsigned char trail)
{
    return (unsigned)(lead - 0x81) * (0x7E - 0x40 + 1) + (unsigned)(trail - 0x40);
}

/* Reads one character: 1 or 2 consumed; EILSEQ with 1 (bad first byte, or a
 * lead byte followed by an ASCII byte that is no trail byte or makes no
 * character with it, the ASCII byte being read again as a character) or 2 (a
 * bad trail byte of 80..A0 or FF, counted with its lead); EINVAL with 0 for a
 * lone lead byte. A code with a trail byte of A1..FE is read whether it has a
 * character or not; the mapping decides. */
int read_big5hk2008_char(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                         uint32_t *inc);

/* Writes one inc (a pinc as its Big5 code): the byte count, ICV_NO_ROOM with
 * E2BIG, or ICV_NO_FORM without writing for a pinc that has no Big5 code. */
int output_big5hk2008_char(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                           size_t outbytesleft);

/* Reads one 4-byte dense wide character of the Big5-HK locale: 4 consumed
 * (EILSEQ for a value outside the dense code), or ICV_INCOMPLETE with EINVAL. The four
 * special codes stay two-byte codes here. */
int read_big5hk2008_wchar(generic_iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                          uint32_t *inc);

/* Writes one inc (a pinc as its Big5 code) as a 4-byte dense wide character:
 * 4, ICV_NO_ROOM with E2BIG, or ICV_NO_FORM without writing when the inc
 * has no dense value. */
int output_big5hk2008_wchar(generic_iconv_state *st, uint32_t inc, unsigned char *outbuf,
                            size_t outbytesleft);

/* The Big5 bytes mb[0..len) as UCS-4 through big5hk2008_unicode_tab:
 * 1 with *ucs4 set, 0 without a row. */
int big5hk2008_to_ucs4(uint32_t *ucs4, const unsigned char *mb, int len);

/* inc -> UCS-4: ICV_ONE_UCS4 (a pinc passes through), ICV_NO_MAPPING without
 * a row. */
int big5hk2008_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* A code point from U+0080 up as an inc through unicode_big5hk2008_tab:
 * 1 with *inc set, 0 without a row. */
int ucs4_to_big5hk(uint32_t *inc, uint32_t ucs4);

/* The first UCS-4 value as an inc: ICV_ONE_UCS4, or ICV_NO_MAPPING (inc
 * untouched).
 * A pinc passes through only when it has a Big5 code. */
int ucs4_to_big5hk2008_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

#endif
