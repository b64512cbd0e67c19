/*
 * The engine's internal interface, shared by its sources. Nothing here is
 * exported; the exported entry points are declared in icv/generic_iconv.h.
 */
#ifndef ICV_ENGINE_INTERNAL_H
#define ICV_ENGINE_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

extern "C" const char icv_translit_module_path[];

#endif
