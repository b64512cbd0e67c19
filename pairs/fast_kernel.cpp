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
 *
 * Every value but scalar runs the AVX2 block passes too. A value that is
 * unset, unknown or names a kernel the CPU lacks leaves the default below.
 */
#include "pairs/fast_kernel.h"

#include <stdlib.h>
#include <string.h>

namespace
{

struct fast_kernels {
    find_kernel search;
    bool vector_passes;
};

/* By the measurements in pairs/find_code_pairs.cpp: the gathering kernel,
 * with 32 registers where there are; the 4-lane one on AMD Zen 1 and 2,
 * whose gathers are microcoded. The 4-lane kernel with 32 registers is there
 * to be forced, for CPUs whose gathers are slow. */
find_kernel default_search()
{
    if (find_kernel_supported(FIND_KERNEL_AVX512_GATHER))
        return FIND_KERNEL_AVX512_GATHER;
#if defined(__x86_64__)
    if (find_kernel_supported(FIND_KERNEL_AVX2_GATHER))
        return __builtin_cpu_is("znver1") || __builtin_cpu_is("znver2") ? FIND_KERNEL_AVX2
                                                                        : FIND_KERNEL_AVX2_GATHER;
#endif
    return FIND_KERNEL_SCALAR;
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
    // Every kernel but the scalar one has AVX2.
    return {search, search != FIND_KERNEL_SCALAR};
}

const fast_kernels KERNELS_IN_USE = choose_kernels(getenv("ICV_FAST_KERNEL"));

} // namespace

find_kernel find_kernel_in_use(void)
{
    return KERNELS_IN_USE.search;
}

bool vector_passes_in_use(void)
{
    return KERNELS_IN_USE.vector_passes;
}
