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

/* The forms of the fast paths' block passes, from the plainest. AVX-512
 * passes may use AVX512F, BW, VL, VBMI and VBMI2. */
enum fast_passes { FAST_PASSES_SCALAR, FAST_PASSES_AVX2, FAST_PASSES_AVX512 };

#if defined(__x86_64__)
/* The instructions the vector forms of the block passes may use, each a
 * superset of the one before, so that a pass inlines the helpers of a
 * plainer form; passes_with (pairs/fast_kernel.cpp) checks the CPU for the
 * same lists. */
#define ICV_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define ICV_AVX512                                                                                 \
    __attribute__((target("avx2,bmi,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,"      \
                          "bmi2")))
#endif

/* Whether the CPU has what form `passes` uses. */
bool fast_passes_supported(fast_passes passes);

/* The form the block passes run in. */
fast_passes fast_passes_in_use(void);

/* Whether the block passes run a vector form (AVX2 or AVX-512). */
inline bool vector_passes_in_use(void)
{
    return fast_passes_in_use() != FAST_PASSES_SCALAR;
}

#endif
