/*
 * The composition table of every pair of a Unicode form and Big5-HKSCS: the
 * four Big5-HKSCS characters that Unicode writes as a base letter followed
 * by a combining mark, each with the pinc that stands for it (the
 * Big5-HKSCS codec's pinc tables give their codes). The rows are here for
 * code that needs them at compile time; the engine reads the exported
 * unicode_comp_hk_tab (icv/big5hkscs2008.h), which holds the same rows.
 */
#ifndef ICV_ENCODINGS_UNICODE_COMP_HK_H
#define ICV_ENCODINGS_UNICODE_COMP_HK_H

#include "icv/big5hkscs2008.h"

inline constexpr comp_row UNICODE_COMP_HK_ROWS[4] = {
    {{0x00EA, 0x0304, 0, 0}, 2, 0xFFFF0000}, /* 0x88A3 */
    {{0x00EA, 0x030C, 0, 0}, 2, 0xFFFF0001}, /* 0x88A5 */
    {{0x00CA, 0x0304, 0, 0}, 2, 0xFFFF0002}, /* 0x8862 */
    {{0x00CA, 0x030C, 0, 0}, 2, 0xFFFF0003}, /* 0x8864 */
};

#endif
