/*
 * Lockstep binary search. Every lane keeps lo and hi as find_code_pair does
 * and runs the same number of rounds, enough for the table's size. In a
 * round: mid = (lo + hi) >> 1 (equal to lo + (hi - lo) / 2 while lo <= hi);
 * smaller key: hi = mid - 1; larger: lo = mid + 1; equal: lo = mid + 1 and
 * hi = mid. After the first equal probe at row m every later mid is m again,
 * so the lane stays on the row find_code_pair returns. After a miss,
 * lo = hi + 1 and row hi holds a smaller key, so later rounds change nothing.
 * A key below row 0's key is searched as row 0's key (hi never reaches -1);
 * the answer is row hi when the last round's probe equals the original key
 * (a lane that found its row probes it again in every later round; one that
 * did not ends on a smaller key).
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

namespace
{

/*
 * Five vectors of four lanes in flight. On the CPUs measured (AMD Zen 1) a
 * vector's probe keys are read faster with four scalar loads inserted into
 * the vector than with an AVX2 gather (microcoded there), and 256-bit
 * operations are split into two 128-bit ones, so 128-bit lanes lose nothing
 * and need no moves between the halves.
 */
constexpr int LANES = 4;
constexpr int GROUPS = 5;
constexpr size_t CHUNK = (size_t)LANES * GROUPS;

/*
 * The first rounds probe the same rows for every key: round 0 the middle row,
 * round 1 the middle of one half, round 2 of one quarter. Their keys are read
 * from the table once per call and picked in registers by the lane's path
 * (the bits of its decisions so far). A lane whose probe was equal goes on
 * to the left from there: every key in that part is at most the sought key,
 * so its lo and hi stay where the equal probe left them.
 */
constexpr int TOP_ROUNDS = 3;
constexpr int32_t TOP_ROWS = (1 << TOP_ROUNDS) - 1; // rows those rounds read

struct top_keys {
    __m128i by_round[TOP_ROUNDS]; // round r's keys by path, lanes 0 .. 2^r - 1
};

__attribute__((target("avx2"))) top_keys read_top_keys(const code_pair *tab, int32_t last)
{
    top_keys t;
    for (int r = 0; r < TOP_ROUNDS; r++) {
        int32_t k[4] = {0, 0, 0, 0};
        for (int path = 0; path < (1 << r); path++) {
            int32_t lo = 0, hi = last;
            for (int bit = r - 1; bit >= 0; bit--) {
                int32_t mid = (lo + hi) >> 1;
                if (path >> bit & 1)
                    lo = mid + 1;
                else
                    hi = mid - 1;
            }
            k[path] = (int32_t)tab[(lo + hi) >> 1].key;
        }
        t.by_round[r] = _mm_loadu_si128((const __m128i *)k);
    }
    return t;
}

/* The keys of rows mid[0..3]. */
__attribute__((target("avx2"), always_inline)) inline __m128i probe_keys(const code_pair *tab,
                                                                         __m128i mid)
{
    uint64_t a = (uint64_t)_mm_cvtsi128_si64(mid), b = (uint64_t)_mm_extract_epi64(mid, 1);
    __m128i k = _mm_cvtsi32_si128((int)tab[(uint32_t)a].key);
    k = _mm_insert_epi32(k, (int)tab[a >> 32].key, 1);
    k = _mm_insert_epi32(k, (int)tab[(uint32_t)b].key, 2);
    return _mm_insert_epi32(k, (int)tab[b >> 32].key, 3);
}

/* One round for one vector: the update described at the top of the file. */
__attribute__((target("avx2"), always_inline)) inline void
narrow(__m128i probe, __m128i want, __m128i mid, __m128i &lo, __m128i &hi, __m128i &larger)
{
    const __m128i smaller = _mm_cmpgt_epi32(probe, want);
    larger = _mm_cmpgt_epi32(want, probe);
    hi = _mm_blendv_epi8(_mm_add_epi32(mid, smaller), hi, larger);             // mid - 1 or mid
    lo = _mm_blendv_epi8(_mm_sub_epi32(mid, _mm_set1_epi32(-1)), lo, smaller); // mid + 1
}

/* Searches keys[0 .. CHUNK - 1] in `rounds` rounds: FIXED_ROUNDS when that
 * is not 0, so that the compiler unrolls them and keeps every lane's state
 * in registers. Keys compare as signed numbers: the caller checked that
 * every row's key is below 0x7FFFFFFF, and wanted keys are clamped into
 * [row 0's key, 0x7FFFFFFF], which keeps every comparison. */
template <int FIXED_ROUNDS>
__attribute__((target("avx2"))) void search_chunk(const code_pair *tab, int32_t last,
                                                  int any_rounds, const top_keys &top,
                                                  const uint32_t *keys, int32_t *rows)
{
    const int rounds = FIXED_ROUNDS != 0 ? FIXED_ROUNDS : any_rounds;
    const __m128i first_key = _mm_set1_epi32((int)tab[0].key);
    const __m128i top_key = _mm_set1_epi32(0x7FFFFFFF);
    __m128i want[GROUPS], lo[GROUPS], hi[GROUPS], path[GROUPS], larger[GROUPS];
    for (int g = 0; g < GROUPS; g++) {
        __m128i k = _mm_loadu_si128((const __m128i *)(keys + LANES * g));
        want[g] = _mm_min_epu32(_mm_max_epu32(k, first_key), top_key);
        lo[g] = _mm_setzero_si128();
        hi[g] = _mm_set1_epi32(last);
        path[g] = _mm_setzero_si128();
    }
    for (int r = 0; r < TOP_ROUNDS; r++) {
        for (int g = 0; g < GROUPS; g++) {
            __m128i mid = _mm_srli_epi32(_mm_add_epi32(lo[g], hi[g]), 1);
            __m128i probe =
                _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(top.by_round[r]), path[g]));
            narrow(probe, want[g], mid, lo[g], hi[g], larger[g]);
            path[g] = _mm_sub_epi32(_mm_add_epi32(path[g], path[g]), larger[g]);
        }
    }
#pragma GCC unroll 16
    for (int r = TOP_ROUNDS; r < rounds - 1; r++) {
        for (int g = 0; g < GROUPS; g++) {
            __m128i mid = _mm_srli_epi32(_mm_add_epi32(lo[g], hi[g]), 1);
            narrow(probe_keys(tab, mid), want[g], mid, lo[g], hi[g], larger[g]);
        }
    }
    for (int g = 0; g < GROUPS; g++) {
        // The last round (one more than needed for a table of TOP_ROWS rows,
        // which changes nothing): a lane found its row when this probe equals
        // its key.
        __m128i mid = _mm_srli_epi32(_mm_add_epi32(lo[g], hi[g]), 1);
        __m128i probe = probe_keys(tab, mid);
        narrow(probe, want[g], mid, lo[g], hi[g], larger[g]);
        __m128i k = _mm_loadu_si128((const __m128i *)(keys + LANES * g));
        __m128i found = _mm_cmpeq_epi32(probe, k);
        __m128i row = _mm_or_si128(hi[g], _mm_xor_si128(found, _mm_set1_epi32(-1)));
        _mm_storeu_si128((__m128i *)(rows + LANES * g), row);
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
    // Small tables and keys at the top of the range go the plain way.
    if (last < TOP_ROWS - 1 || tab[last].key >= 0x7FFFFFFFu || n < LANES || !cpu_has_avx2()) {
        find_code_pairs_plain(tab, last, keys, n, rows);
        return;
    }
    int rounds = 0;
    while (rounds < 31 && (1u << rounds) <= (uint32_t)last + 1u)
        rounds++;
    // The largest tables in use have 16,384 to 32,767 rows: 15 rounds.
    void (*const search)(const code_pair *, int32_t, int, const top_keys &, const uint32_t *,
                         int32_t *) = rounds == 15 ? search_chunk<15> : search_chunk<0>;
    const top_keys top = read_top_keys(tab, last);
    size_t i = 0;
    for (; n - i >= CHUNK; i += CHUNK)
        search(tab, last, rounds, top, keys + i, rows + i);
    if (i < n) {
        // The tail, padded with row 0's key; the padding's rows are dropped.
        uint32_t tail_keys[CHUNK];
        int32_t tail_rows[CHUNK];
        for (size_t j = 0; j < CHUNK; j++)
            tail_keys[j] = i + j < n ? keys[i + j] : tab[0].key;
        search(tab, last, rounds, top, tail_keys, tail_rows);
        for (size_t j = 0; i + j < n; j++)
            rows[i + j] = tail_rows[j];
    }
}

#else

void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows)
{
    find_code_pairs_plain(tab, last, keys, n, rows);
}

#endif
