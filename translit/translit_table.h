/*
 * The transliteration table, generated at build time from
 * data/BIG5-HKSCS2008-translit.txt by tools/gen_translit_table.cpp.
 */
#ifndef ICV_TRANSLIT_TABLE_H
#define ICV_TRANSLIT_TABLE_H

#include <stdint.h>

#include "icv/encoding_desc.h"

/* Bits of an index value that hold the result's length; the rest, above
 * them, hold its offset in translit_results. */
#define TRANSLIT_LENGTH_BITS 8u
#define TRANSLIT_LENGTH_MASK ((1u << TRANSLIT_LENGTH_BITS) - 1u)

/* One row per code point that has a transliteration, ordered by code point. */
extern const code_pair translit_index[];
extern const int32_t translit_index_last; /* index of the last row */
/* The results' code points, each distinct result once. */
extern const uint32_t translit_results[];
/* Length of the longest result, in code points. */
extern const uint32_t translit_longest;

#endif
