/*
 * find_code_pair for many keys at once. Each result is the row that
 * find_code_pair(tab, last, key) returns, repeated keys included: the searches
 * follow the same probe sequence, only several of them run in lockstep so
 * that their memory latency overlaps.
 */
#ifndef ICV_PAIRS_FIND_CODE_PAIRS_H
#define ICV_PAIRS_FIND_CODE_PAIRS_H

#include <stddef.h>
#include <stdint.h>

#include "icv/encoding_desc.h"

/* The ways to run the searches. */
typedef enum find_kernel {
    FIND_KERNEL_SCALAR,        /* the plain search, one key after the other */
    FIND_KERNEL_AVX2,          /* 4-lane vectors, probe keys read by scalar loads */
    FIND_KERNEL_AVX2_GATHER,   /* 8-lane vectors, probe keys gathered */
    FIND_KERNEL_AVX512,        /* the 4-lane kernel with 32 registers, more keys in flight */
    FIND_KERNEL_AVX512_GATHER, /* the gathering kernel with 32 registers */
    FIND_KERNEL_AVX512_WIDE,   /* 16-lane vectors, the first 8 rounds' keys picked by permutes */
    FIND_KERNEL_COUNT
} find_kernel;

/* "scalar", "avx2", "avx2_gather", "avx512", "avx512_gather", "avx512_wide". */
const char *find_kernel_name(find_kernel k);

/* Nonzero when this CPU has the instructions kernel k needs. */
int find_kernel_supported(find_kernel k);

/* rows[i] = index of the row found for keys[i] in tab[0..last], or -1; with
 * the kernel chosen when the library was loaded (pairs/fast_kernel.cpp). */
void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows);

/* The same with kernel k, which must be supported. */
void find_code_pairs_with(find_kernel k, const code_pair *tab, int32_t last, const uint32_t *keys,
                          size_t n, int32_t *rows);

/* The same with the plain search only; the reference for tests. */
void find_code_pairs_plain(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                           int32_t *rows);

#endif
