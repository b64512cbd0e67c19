// The exported composition table; its rows are in unicode_comp_hk.h.
#include "encodings/unicode_comp_hk.h"

extern "C" ICV_EXPORT const comp_row unicode_comp_hk_tab[4] = {
    UNICODE_COMP_HK_ROWS[0],
    UNICODE_COMP_HK_ROWS[1],
    UNICODE_COMP_HK_ROWS[2],
    UNICODE_COMP_HK_ROWS[3],
};
static_assert(sizeof unicode_comp_hk_tab == sizeof UNICODE_COMP_HK_ROWS, "every row is exported");
