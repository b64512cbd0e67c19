/*
 * The icv module of a route, as installed beside this adapter, loaded once for
 * the life of the process.
 *
 * The adapter runs inside every program that uses iconv(3), so it loads only
 * the module file the installation put at the fixed place relative to the
 * adapter (never one found through ICV_MODULE_PATH or another search), and it
 * reads a module handle's fields only after the module proved to be of this
 * engine: it must define, itself, the engine's entry points
 * (_generic_iconv_open, _generic_iconv, _generic_iconv_close), the module
 * entry points the adapter calls, and the two codec descriptors of the route,
 * all in the same loaded object (checked with dladdr, so that a module that
 * only depends on another module's library is refused); and a handle it opens
 * must point at exactly those two descriptors.
 */
#ifndef ICV_GCONV_INSTALLED_MODULE_H
#define ICV_GCONV_INSTALLED_MODULE_H

#include "gconv/routes.h"
#include "icv/host.h"

namespace icv_gconv
{

// The route's module, or nullptr when it is missing or not of this engine
// (a later call tries again, as the failure may have been lack of memory).
const icvh_module *installed_module(const route &r);

// True when the handle `cd`, just opened by the route's module, is the
// engine's handle converting between the route's two codecs.
bool is_engine_handle(const icvh_module *m, const route &r, const void *cd);

// The transliteration module built with this adapter, for handles whose module
// found none at its own path: the build tree's when the adapter is the build
// tree's, else the installed one.
const char *own_translit_module();

} // namespace icv_gconv

#endif
