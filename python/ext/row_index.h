/*
 * Row indexes of the Big5-HKSCS:2008 tables, generated at build time by
 * gen_row_index.cpp from the tables the extension links: the row that the
 * codecs' search finds for a key, or ICV_NO_ROW.
 */
#ifndef BIG5HKSCS2008_ROW_INDEX_H
#define BIG5HKSCS2008_ROW_INDEX_H

#include <stdint.h>

#define ICV_NO_ROW 0xFFFFu

/* Big5 lead/trail codes: lead 81..FE, trail 40..7E or A1..FE. */
#define BIG5_TRAILS 157u
#define BIG5_CODE_SLOTS (126u * BIG5_TRAILS)

/* The slot of a code, or BIG5_CODE_SLOTS when lead or trail is out of range. */
static inline uint32_t slot_of_code(uint32_t lead, uint32_t trail)
{
    uint32_t t = trail - 0x40u < 0x3Fu   ? trail - 0x40u
                 : trail - 0xA1u < 0x5Eu ? trail - 0x62u
                                         : 999u;
    if (lead - 0x81u >= 126u || t == 999u)
        return BIG5_CODE_SLOTS;
    return (lead - 0x81u) * BIG5_TRAILS + t;
}

static inline uint32_t code_of_slot(uint32_t slot)
{
    uint32_t lead = 0x81u + slot / BIG5_TRAILS, t = slot % BIG5_TRAILS;
    return lead << 8 | (t < 0x3Fu ? 0x40u + t : 0x62u + t);
}

#ifdef __cplusplus
extern "C" {
#endif
/* Row of unicode_big5hk2008_tab for each BMP code point. */
extern const uint16_t unicode_row_of_bmp[0x10000];
/* Row of big5hk2008_unicode_tab for each code slot. */
extern const uint16_t big5_row_of_code[BIG5_CODE_SLOTS];
#ifdef __cplusplus
}
#endif

#endif
