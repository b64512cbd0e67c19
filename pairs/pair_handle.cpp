// A handle for a pair of codecs, as pair_handle.h describes it.
#include "pairs/pair_handle.h"

#include <errno.h>
#include <stdlib.h>

#include "icv/big5hkscs2008.h"

generic_iconv_state *icv_open_pair(const encoding_desc *from, const encoding_desc *to,
                                   int32_t comp_mode)
{
    generic_iconv_state *st = (generic_iconv_state *)calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return NULL;
    }
    st->from_enc = from;
    st->to_enc = to;
    if (!_generic_iconv_open(st)) {
        const int err = errno; // as the failing codec set it
        _generic_iconv_close(st);
        free(st);
        errno = err;
        return NULL;
    }
    st->comp_mode = comp_mode;
    st->comp_tab = unicode_comp_hk_tab;
    st->comp_tab_len = sizeof unicode_comp_hk_tab / sizeof unicode_comp_hk_tab[0];
    return st;
}
