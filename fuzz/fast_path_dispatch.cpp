// The engine of a module takes the one fast path of its pair. The fuzz target
// drives every pair through one engine, so its fast path is this one, which
// hands each handle to the fast path of the handle's pair (each compiled in
// under a name of its own, listed in the generated fuzz_fast_paths.h), and
// which the target can switch off to get the general pass alone.
#include "fast_path_dispatch.h"

#include "generic_iconv/engine_internal.h"

#define ICV_FUZZ_FAST_PATH(name) extern "C" const icv_fast_path *const name;
#include "fuzz_fast_paths.h"
#undef ICV_FUZZ_FAST_PATH

namespace
{

const icv_fast_path *const *const PAIR_FAST_PATHS[] = {
#define ICV_FUZZ_FAST_PATH(name) &name,
#include "fuzz_fast_paths.h"
#undef ICV_FUZZ_FAST_PATH
};

bool fast_paths_on = true;

const icv_fast_path *fast_path_of(const generic_iconv_state *st)
{
    if (!fast_paths_on)
        return nullptr;
    for (const icv_fast_path *const *p : PAIR_FAST_PATHS)
        if (*p != nullptr && (*p)->applies(st))
            return *p;
    return nullptr;
}

bool dispatch_applies(const generic_iconv_state *st)
{
    return fast_path_of(st) != nullptr;
}

void dispatch_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                  size_t *outbytesleft)
{
    if (const icv_fast_path *p = fast_path_of(st))
        p->run(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

const icv_fast_path dispatch = {dispatch_applies, dispatch_run};

} // namespace

extern "C" const icv_fast_path *const icv_pair_fast_path = &dispatch;

void set_fast_paths(bool on)
{
    fast_paths_on = on;
}

size_t fast_path_count()
{
    return sizeof PAIR_FAST_PATHS / sizeof PAIR_FAST_PATHS[0];
}
