/*
 * Helpers shared by the codecs: packing bytes into an inc and back, and the
 * binary search over code_pair tables.
 */
#ifndef ICV_ENCODING_COMMON_H
#define ICV_ENCODING_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include "internal/icv_assert.h"
#include "icv/encoding_desc.h"

#define MSB 0x80u

/* Packs len bytes (1 to 4), most significant first. */
static inline uint32_t mb_to_inc(const unsigned char *mb, size_t len)
{
    ICV_ASSERT(len <= 4, "len <= 4");
    uint32_t inc = 0;
    for (size_t i = 0; i < len; i++)
        inc = (inc << 8) | mb[i];
    return inc;
}

/* Unpacks an inc from its highest non-zero byte down; 0 gives one zero byte. */
static inline int inc_to_mb(uint32_t inc, unsigned char *mb)
{
    int n = inc < 0x100u ? 1 : inc < 0x10000u ? 2 : inc < 0x1000000u ? 3 : 4;
    for (int i = n - 1; i >= 0; i--) {
        mb[i] = (unsigned char)(inc & 0xFFu);
        inc >>= 8;
    }
    return n;
}

/*
 * Binary search over rows 0..last of a table sorted by key (non-decreasing).
 * Where a key repeats, the first of its rows that a probe hits is the result:
 * the probe sequence is part of the contract, so keep it exactly as it is.
 */
static inline const code_pair *find_code_pair(const code_pair *tab, int32_t last, uint32_t key)
{
    int32_t lo = 0, hi = last;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (key < tab[mid].key)
            hi = mid - 1;
        else if (key > tab[mid].key)
            lo = mid + 1;
        else
            return &tab[mid];
    }
    return NULL;
}

#endif
