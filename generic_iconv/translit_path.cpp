// Where _generic_iconv_open looks for the outside transliteration module. Kept
// in its own source so that a test build of the module can point elsewhere.
#include "generic_iconv/engine_internal.h"

#ifndef ICV_TRANSLIT_MODULE_PATH
#error "ICV_TRANSLIT_MODULE_PATH must be defined by the build"
#endif

extern "C" const char icv_translit_module_path[] = ICV_TRANSLIT_MODULE_PATH;
