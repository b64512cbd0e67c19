/*
 * _icv_open of a module: a handle for the module's source and target codecs
 * and its composition mode (pair_handle.h). The build compiles this
 * source once per module, naming the two descriptors (ICV_SOURCE_DESC,
 * ICV_TARGET_DESC) and the mode (ICV_COMP_MODE, one of the ICV_COMP_* values:
 * 0 and 2 compose code-point sequences when reading, 1 expands them when
 * writing).
 */
#include "icv/generic_iconv.h"
#include "pairs/pair_handle.h"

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
    generic_iconv_state *st = icv_open_pair(&ICV_SOURCE_DESC, &ICV_TARGET_DESC, ICV_COMP_MODE);
    return st != NULL ? st : (void *)-1;
}
