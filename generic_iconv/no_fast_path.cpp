// For a module built without a fast path: every character takes the general
// pass. Serves as the reference that the fast path is compared with.
#include "generic_iconv/engine_internal.h"

extern "C" const icv_fast_path *icv_fast_path_for(const generic_iconv_state *)
{
    return NULL;
}
