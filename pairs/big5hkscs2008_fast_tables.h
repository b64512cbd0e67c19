/*
 * Lookup data of the fast paths between the Unicode forms and
 * Big5-HKSCS:2008, generated at build time (tools/gen_fast_tables.cpp) from
 * the codec's own tables, so that every entry is what the codec's search
 * gives. Zero stands for "leave it to the general pass": no code, or a
 * character that needs special treatment there.
 *
 * Encoding: the Big5 code of a code point. A BMP code point's is
 * big5hk2008_fast_encode_bmp[cp], one load for the characters of nearly all
 * text. Above U+FFFF (the HKSCS characters of plane 2) it is in two levels:
 * with s = cp - 0x10000, the block number at
 * big5hk2008_fast_encode_index[s >> FAST_ENCODE_SHIFT] and the entry at
 * (s & FAST_ENCODE_MASK) in that block of big5hk2008_fast_encode_blocks. An
 * ASCII code point holds itself; NUL, U+FEFF, the surrogates and the letters
 * that begin a composition sequence hold zero. A code's low byte is never
 * zero, and its high byte is zero exactly when it is one byte (ASCII).
 *
 * Decoding: the code point of the Big5 code lead:trail at
 * big5hk2008_fast_decode_tab[(lead - 0x80) << 8 | trail], for every lead
 * byte of 80..FF and trail byte of 00..FF; zero for what is no code, for
 * codes without a character and for the four codes that stand for two code
 * points.
 */
#ifndef ICV_PAIRS_BIG5HKSCS2008_FAST_TABLES_H
#define ICV_PAIRS_BIG5HKSCS2008_FAST_TABLES_H

#include <stddef.h>
#include <stdint.h>

inline constexpr unsigned FAST_ENCODE_SHIFT = 7;
inline constexpr uint32_t FAST_ENCODE_MASK = (1u << FAST_ENCODE_SHIFT) - 1;
inline constexpr size_t FAST_ENCODE_BMP_LEN = 0x10000;
inline constexpr size_t FAST_ENCODE_INDEX_LEN = (0x110000 - 0x10000) >> FAST_ENCODE_SHIFT;
inline constexpr size_t FAST_DECODE_LEN = 0x80 << 8;

extern "C" {
extern const uint16_t big5hk2008_fast_encode_bmp[FAST_ENCODE_BMP_LEN];
extern const uint16_t big5hk2008_fast_encode_index[FAST_ENCODE_INDEX_LEN];
extern const uint16_t big5hk2008_fast_encode_blocks[]; /* whole blocks, block 0 all zero */
extern const uint32_t big5hk2008_fast_decode_tab[FAST_DECODE_LEN];
}

/* The Big5 code of a code point of U+10000..U+10FFFF, or 0. */
inline uint32_t fast_encode_supplementary(uint32_t cp)
{
    const uint32_t s = cp - 0x10000u;
    return big5hk2008_fast_encode_blocks
        [(size_t)big5hk2008_fast_encode_index[s >> FAST_ENCODE_SHIFT] << FAST_ENCODE_SHIFT |
         (s & FAST_ENCODE_MASK)];
}

/* The Big5 code of a code point of at most U+10FFFF, or 0. */
inline uint32_t fast_encode_lookup(uint32_t cp)
{
    return cp < FAST_ENCODE_BMP_LEN ? big5hk2008_fast_encode_bmp[cp]
                                    : fast_encode_supplementary(cp);
}

/* The code point of a lead byte (80..FF) and a trail byte, or 0. */
inline uint32_t fast_decode_lookup(unsigned lead, unsigned trail)
{
    return big5hk2008_fast_decode_tab[(lead - 0x80u) << 8 | trail];
}

#endif
