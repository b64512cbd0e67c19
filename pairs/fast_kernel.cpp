/*
 * The one choice of the fast paths' kernels, made while the library loads,
 * before any conversion can run, from the CPU's features.
 *
 * ICV_FAST_KERNEL, read then (set it before the library is loaded; it is
 * meant for tests and measurements), forces a choice where the CPU has it:
 *
 *   scalar          the plain search and the plain block passes
 *   avx2            the 4-lane search, probe keys read by scalar loads
 *   avx2_gather     the 8-lane search, probe keys gathered
 *   avx512          the 4-lane search with 32 registers
 *   avx512_gather   the 8-lane search with 32 registers
 *   avx512_wide     the 16-lane search, its first rounds' keys picked by permutes
 *
 * The block passes follow: scalar runs their plain forms, avx2 and
 * avx2_gather their AVX2 forms, avx512, avx512_gather and avx512_wide their AVX-512 forms
 * where the CPU has every extension those use (else the AVX2 forms). A value
 * that is unset, unknown or names a kernel the CPU lacks leaves the default
 * below.
 */
#include "pairs/fast_kernel.h"

#include <stdlib.h>
#include <string.h>

namespace
{

struct fast_kernels {
    find_kernel search;
    fast_passes passes;
};

/* By the measurements in pairs/find_code_pairs.cpp: the 16-lane kernel
 * where there is AVX-512, else the gathering kernel; the 4-lane one on AMD
 * Zen 1 and 2, whose gathers are microcoded. The 4-lane kernel with 32 registers is there
 * to be forced, for CPUs whose gathers are slow. */
find_kernel default_search()
{
    if (find_kernel_supported(FIND_KERNEL_AVX512_WIDE))
        return FIND_KERNEL_AVX512_WIDE;
#if defined(__x86_64__)
    if (find_kernel_supported(FIND_KERNEL_AVX2_GATHER))
        return __builtin_cpu_is("znver1") || __builtin_cpu_is("znver2") ? FIND_KERNEL_AVX2
                                                                        : FIND_KERNEL_AVX2_GATHER;
#endif
    return FIND_KERNEL_SCALAR;
}

/* The block passes that go with a search kernel: the vector ones where the
 * CPU has them. */
fast_passes passes_with(find_kernel search)
{
    if (search == FIND_KERNEL_SCALAR || !fast_passes_supported(FAST_PASSES_AVX2))
        return FAST_PASSES_SCALAR;
    const bool avx512 = search == FIND_KERNEL_AVX512 || search == FIND_KERNEL_AVX512_GATHER ||
                        search == FIND_KERNEL_AVX512_WIDE;
    return avx512 && fast_passes_supported(FAST_PASSES_AVX512) ? FAST_PASSES_AVX512
                                                               : FAST_PASSES_AVX2;
}

fast_kernels choose_kernels(const char *forced)
{
#if defined(__x86_64__)
    __builtin_cpu_init(); // this may run before libgcc's own initialiser
#endif
    find_kernel search = default_search();
    if (forced != NULL)
        for (int k = 0; k < FIND_KERNEL_COUNT; k++)
            if (strcmp(forced, find_kernel_name((find_kernel)k)) == 0 &&
                find_kernel_supported((find_kernel)k))
                search = (find_kernel)k;
    return {search, passes_with(search)};
}

const fast_kernels KERNELS_IN_USE = choose_kernels(getenv("ICV_FAST_KERNEL"));

} // namespace

find_kernel find_kernel_in_use(void)
{
    return KERNELS_IN_USE.search;
}

bool fast_passes_supported(fast_passes passes)
{
#if defined(__x86_64__)
    __builtin_cpu_init(); // this may run before libgcc's own initialiser
    // Each list is what ICV_AVX2 and ICV_AVX512 name (pairs/fast_kernel.h).
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("popcnt");
    switch (passes) {
    case FAST_PASSES_SCALAR:
        return true;
    case FAST_PASSES_AVX2:
        return avx2;
    case FAST_PASSES_AVX512:
        return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    }
#endif
    return passes == FAST_PASSES_SCALAR;
}

fast_passes fast_passes_in_use(void)
{
    return KERNELS_IN_USE.passes;
}
