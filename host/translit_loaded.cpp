// Whether an open conversion has a transliteration module: read from the
// handle of a module built on the generic engine, whose layout is public.
#include <dlfcn.h>
#include <errno.h>

#include "byte_order_mark.h"
#include "host_internal.h"
#include "validation.h"
#include "icv/generic_iconv.h"

extern "C" ICVH_API int icvh_translit_loaded(icvh_t cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (cd->validation)
        return icvh_translit_loaded(icvh_detail::validation_writer(cd->validation));
    if (cd->marked)
        return icvh_translit_loaded(icvh_detail::marked_current(cd->marked));
    // Only the engine's modules export it; their handle is a generic_iconv_state.
    if (dlsym(cd->module->loaded->dl, "_generic_iconv") == nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return static_cast<const generic_iconv_state *>(cd->cd)->translit_func != nullptr;
}
