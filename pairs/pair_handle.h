/*
 * Opening a handle for a pair of codecs: what every module's _icv_open does,
 * for the modules and for the code that links the engine itself (the tests,
 * the Python extension).
 */
#ifndef ICV_PAIRS_PAIR_HANDLE_H
#define ICV_PAIRS_PAIR_HANDLE_H

#include <stdint.h>

#include "icv/generic_iconv.h"

/* A handle converting from `from` to `to` with the composition mode comp_mode
 * (ICV_COMP_*) and the composition table of Big5-HKSCS:2008; NULL with errno
 * set when memory runs out or a codec fails to open. Closed with _icv_close
 * (or _generic_iconv_close and free). */
generic_iconv_state *icv_open_pair(const encoding_desc *from, const encoding_desc *to,
                                   int32_t comp_mode);

#endif
