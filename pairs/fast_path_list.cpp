// The engine's fast path for a handle: the one among the build's linked
// fast paths (pairs/fast_path.h) that serves the handle's pair.
#include "pairs/fast_path.h"

extern "C" const icv_fast_path *icv_fast_path_for(const generic_iconv_state *st)
{
    return linked_fast_path_for(st);
}
