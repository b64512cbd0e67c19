/*
 * The kernels every fast path runs, chosen once when the library is loaded
 * (pairs/fast_kernel.cpp, which also reads ICV_FAST_KERNEL) and only read
 * afterwards.
 */
#ifndef ICV_PAIRS_FAST_KERNEL_H
#define ICV_PAIRS_FAST_KERNEL_H

#include "pairs/find_code_pairs.h"

/* The table search that find_code_pairs runs. */
find_kernel find_kernel_in_use(void);

/* Whether the block passes of the fast paths run their AVX2 forms (false:
 * their plain forms). */
bool vector_passes_in_use(void);

#endif
