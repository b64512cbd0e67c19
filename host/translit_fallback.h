// A handle of the generic engine whose module found no transliteration
// module at the path built into it gets the one built with the program that
// opened it: the modules of a build tree name a path that a system may not
// have, and a program run from that tree, or installed with it, must still
// transliterate. A module that found a transliteration module keeps its own.
// The handle takes the reference, so that the module's _icv_close releases it.
#ifndef ICV_HOST_TRANSLIT_FALLBACK_H
#define ICV_HOST_TRANSLIT_FALLBACK_H

#include <dlfcn.h>

#include "icv/generic_iconv.h"

namespace icv_translit_fallback
{

inline void adopt(generic_iconv_state *st, const char *path)
{
    if (st->translit_handle != nullptr || path == nullptr || *path == '\0')
        return;
    void *so = dlopen(path, RTLD_LAZY);
    if (so == nullptr)
        return;
    void *fn = dlsym(so, "transliterate");
    if (fn == nullptr) {
        dlclose(so);
        return;
    }
    st->translit_handle = so;
    st->translit_func = reinterpret_cast<icv_translit_fn>(fn);
}

} // namespace icv_translit_fallback

#endif
