/*
 * _icv_open of a module: binds the module's source and target codecs, its
 * composition direction and the composition table. The build compiles this
 * source once per module, naming the two descriptors (ICV_SOURCE_DESC,
 * ICV_TARGET_DESC) and the mode (ICV_COMP_MODE, one of the ICV_COMP_* values:
 * 0 and 2 compose code-point sequences when reading, 1 expands them when
 * writing).
 */
#include <errno.h>
#include <stdlib.h>

#include "icv/big5hkscs2008.h"
#include "icv/generic_iconv.h"

#if !defined(ICV_SOURCE_DESC) || !defined(ICV_TARGET_DESC) || !defined(ICV_COMP_MODE)
#error "ICV_SOURCE_DESC, ICV_TARGET_DESC and ICV_COMP_MODE must be defined by the build"
#endif
static_assert(ICV_COMP_MODE == ICV_COMP_COMPOSE || ICV_COMP_MODE == ICV_COMP_EXPAND ||
                  ICV_COMP_MODE == ICV_COMP_COMPOSE_UNCUT,
              "the composition mode is 0, 1 or 2");

extern "C" const encoding_desc ICV_SOURCE_DESC;
extern "C" const encoding_desc ICV_TARGET_DESC;

extern "C" ICV_EXPORT void *_icv_open(void)
{
    generic_iconv_state *st = (generic_iconv_state *)calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return (void *)-1;
    }
    st->from_enc = &ICV_SOURCE_DESC;
    st->to_enc = &ICV_TARGET_DESC;
    if (!_generic_iconv_open(st)) {
        int err = errno; // as the failing codec set it
        _icv_close(st);
        errno = err;
        return (void *)-1;
    }
    st->comp_mode = ICV_COMP_MODE;
    st->comp_tab = unicode_comp_hk_tab;
    st->comp_tab_len = sizeof unicode_comp_hk_tab / sizeof unicode_comp_hk_tab[0];
    return st;
}
