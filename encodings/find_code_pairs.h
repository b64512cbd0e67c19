/*
 * find_code_pair for many keys at once. Each result is the row that
 * find_code_pair(tab, last, key) returns, repeated keys included: the searches
 * follow the same probe sequence, only several of them run in lockstep so
 * that their memory latency overlaps.
 */
#ifndef ICV_FIND_CODE_PAIRS_H
#define ICV_FIND_CODE_PAIRS_H

#include <stddef.h>
#include <stdint.h>

#include "icv/encoding_desc.h"

/* rows[i] = index of the row found for keys[i] in tab[0..last], or -1.
 * Runs the searches in lockstep where the CPU has AVX2, the plain search
 * otherwise. */
void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows);

/* The same with the plain search only; the reference for tests. */
void find_code_pairs_plain(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                           int32_t *rows);

#endif
