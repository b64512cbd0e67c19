// The engine's fast path for a handle in the fuzz target, which drives every
// pair through one engine and links every pair's fast path: the one of the
// handle's pair, as in a module (pairs/fast_path_list.cpp), unless the target
// switched them off to get the general pass alone.
#include "fast_path_switch.h"

#include "pairs/fast_path.h"

namespace
{

bool fast_paths_on = true;

} // namespace

extern "C" const icv_fast_path *icv_fast_path_for(const generic_iconv_state *st)
{
    return fast_paths_on ? linked_fast_path_for(st) : nullptr;
}

void set_fast_paths(bool on)
{
    fast_paths_on = on;
}
