/*
 * The UCS-2BE to Big5-HKSCS:2008 module: binds the UCS-2 codec as source and
 * the Big5-HKSCS:2008 codec as target, and supplies the composition table
 * for the four Big5-HKSCS characters that Unicode writes as a base letter
 * followed by a combining mark.
 */
#include <errno.h>
#include <stdlib.h>

#include "icv/generic_iconv.h"

extern "C" ICV_EXPORT const comp_row unicode_comp_hk_tab[4] = {
    {{0x00EA, 0x0304, 0, 0}, 2, 0xFFFF0000}, /* 0x88A3 */
    {{0x00EA, 0x030C, 0, 0}, 2, 0xFFFF0001}, /* 0x88A5 */
    {{0x00CA, 0x0304, 0, 0}, 2, 0xFFFF0002}, /* 0x8862 */
    {{0x00CA, 0x030C, 0, 0}, 2, 0xFFFF0003}, /* 0x8864 */
};

extern "C" ICV_EXPORT void *_icv_open(void)
{
    generic_iconv_state *st = (generic_iconv_state *)calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return (void *)-1;
    }
    st->from_enc = &ucs2be_desc;
    st->to_enc = &big5hk2008_desc;
    if (!_generic_iconv_open(st)) {
        int err = errno; // as the failing codec set it
        _icv_close(st);
        errno = err;
        return (void *)-1;
    }
    st->comp_mode = 0;
    st->comp_tab = unicode_comp_hk_tab;
    st->comp_tab_len = sizeof unicode_comp_hk_tab / sizeof unicode_comp_hk_tab[0];
    return st;
}
