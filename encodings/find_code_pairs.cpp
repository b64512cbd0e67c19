/*
 * Lockstep binary search. Every lane keeps lo and hi as find_code_pair does
 * and runs the same number of rounds, enough for the table's size. In a
 * round: mid = (lo + hi) >> 1 (equal to lo + (hi - lo) / 2 while lo <= hi);
 * smaller key: hi = mid - 1; larger: lo = mid + 1; equal: lo = mid + 1 and
 * hi = mid. After the first equal probe at row m every later mid is m again,
 * so the lane stays on the row find_code_pair returns. After a miss,
 * lo = hi + 1 and row hi holds a smaller key, so later rounds change nothing.
 * A key below row 0's key is searched as row 0's key (hi never reaches -1);
 * the answer is row hi when its key equals the original key.
 */
#include "encodings/find_code_pairs.h"

#include "encodings/encoding_common.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void find_code_pairs_plain(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                           int32_t *rows)
{
    for (size_t i = 0; i < n; i++) {
        const code_pair *row = find_code_pair(tab, last, keys[i]);
        rows[i] = row ? (int32_t)(row - tab) : -1;
    }
}

#if defined(__x86_64__)

namespace {

constexpr int LANES = 8;  // keys per vector
constexpr int GROUPS = 8; // vectors in flight

__attribute__((target("avx2"))) void search_block_avx2(const code_pair *tab, int32_t last,
                                                       int rounds, const uint32_t *keys,
                                                       size_t n, int32_t *rows)
{
    const int *keys_base = (const int *)&tab[0].key; // row i's key at byte offset 8 * i
    const __m256i flip = _mm256_set1_epi32((int)0x80000000u); // unsigned order as signed
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i first_key = _mm256_set1_epi32((int)tab[0].key);

    __m256i key[GROUPS], want[GROUPS], lo[GROUPS], hi[GROUPS];
    const int groups = (int)((n + LANES - 1) / LANES);
    for (int g = 0; g < groups; g++) {
        uint32_t lane_keys[LANES];
        for (int l = 0; l < LANES; l++) {
            size_t i = (size_t)g * LANES + (size_t)l;
            lane_keys[l] = i < n ? keys[i] : tab[0].key;
        }
        __m256i k = _mm256_loadu_si256((const __m256i *)lane_keys);
        key[g] = k;
        want[g] = _mm256_xor_si256(_mm256_max_epu32(k, first_key), flip);
        lo[g] = _mm256_setzero_si256();
        hi[g] = _mm256_set1_epi32(last);
    }
    for (int r = 0; r < rounds; r++) {
        for (int g = 0; g < groups; g++) {
            __m256i mid = _mm256_srli_epi32(_mm256_add_epi32(lo[g], hi[g]), 1);
            __m256i probe = _mm256_xor_si256(_mm256_i32gather_epi32(keys_base, mid, 8), flip);
            __m256i smaller = _mm256_cmpgt_epi32(probe, want[g]);
            __m256i larger = _mm256_cmpgt_epi32(want[g], probe);
            // equal: lo = mid + 1, hi = mid; smaller: hi = mid - 1; larger: lo = mid + 1
            __m256i new_hi = _mm256_blendv_epi8(mid, _mm256_sub_epi32(mid, one), smaller);
            hi[g] = _mm256_blendv_epi8(new_hi, hi[g], larger);
            lo[g] = _mm256_blendv_epi8(_mm256_add_epi32(mid, one), lo[g], smaller);
        }
    }
    for (int g = 0; g < groups; g++) {
        __m256i found = _mm256_cmpeq_epi32(_mm256_i32gather_epi32(keys_base, hi[g], 8), key[g]);
        __m256i row = _mm256_blendv_epi8(_mm256_set1_epi32(-1), hi[g], found);
        int32_t lane_rows[LANES];
        _mm256_storeu_si256((__m256i *)lane_rows, row);
        for (int l = 0; l < LANES; l++) {
            size_t i = (size_t)g * LANES + (size_t)l;
            if (i < n)
                rows[i] = lane_rows[l];
        }
    }
}

bool cpu_has_avx2()
{
    return __builtin_cpu_supports("avx2");
}

} // namespace

void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows)
{
    if (last < 0 || n < LANES || !cpu_has_avx2()) {
        find_code_pairs_plain(tab, last, keys, n, rows);
        return;
    }
    int rounds = 0;
    while (rounds < 31 && (1u << rounds) <= (uint32_t)last + 1u)
        rounds++;
    for (size_t i = 0; i < n; i += (size_t)LANES * GROUPS) {
        size_t block = n - i < (size_t)LANES * GROUPS ? n - i : (size_t)LANES * GROUPS;
        search_block_avx2(tab, last, rounds, keys + i, block, rows + i);
    }
}

#else

void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows)
{
    find_code_pairs_plain(tab, last, keys, n, rows);
}

#endif
