/*
 * Lockstep binary search. Every lane keeps lo and hi as find_code_pair does
 * and runs the same number of rounds, enough for the table's size. In a
 * round: mid = (lo + hi) >> 1 (equal to lo + (hi - lo) / 2 while lo <= hi);
 * smaller key: hi = mid - 1; larger: lo = mid + 1; equal: lo = mid + 1 and
 * hi = mid. After the first equal probe at row m every later mid is m again,
 * so the lane stays on the row find_code_pair returns. After a miss,
 * lo = hi + 1 and row hi holds a smaller key, so later rounds change nothing.
 * A key below row 0's key is searched as row 0's key (hi never reaches -1);
 * the answer is the last round's mid when that probe equals the original key
 * (a lane that found its row probes it again in every later round; one that
 * did not ends on a smaller key).
 */
#include "pairs/find_code_pairs.h"

#include <stddef.h>
#include <string.h>

#include "encodings/encoding_common.h"
#include "pairs/fast_kernel.h"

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

namespace
{

const char *const KERNEL_NAMES[FIND_KERNEL_COUNT] = {"scalar", "avx2", "avx2_gather", "avx512",
                                                     "avx512_gather"};

using search_fn = void (*)(const code_pair *, int32_t, const uint32_t *, size_t, int32_t *);

struct kernel_entry {
    search_fn search;
    int32_t min_rows; // the rows its first rounds read
};

#if defined(__x86_64__)

static_assert(sizeof(code_pair) == 8 && offsetof(code_pair, key) == 0,
              "gathers read the keys of 8-byte rows");

/*
 * The first rounds probe the same rows for every key: round 0 the middle row,
 * round 1 the middle of one half, round 2 of one quarter, and so on. Their
 * keys are read from the table at each call and picked in registers by the
 * lane's path (the bits of its decisions so far). A lane whose probe was
 * equal goes on to the left from there: every key in that part is at most
 * the sought key, so its lo and hi stay where the equal probe left them.
 */
template <int TOP_ROUNDS> struct top_keys {
    int32_t by_round[TOP_ROUNDS][1 << (TOP_ROUNDS - 1)]; // round r's keys by path
};

template <int TOP_ROUNDS> top_keys<TOP_ROUNDS> read_top_keys(const code_pair *tab, int32_t last)
{
    top_keys<TOP_ROUNDS> t{};
    for (int r = 0; r < TOP_ROUNDS; r++) {
        for (int path = 0; path < (1 << r); path++) {
            int32_t lo = 0, hi = last;
            for (int bit = r - 1; bit >= 0; bit--) {
                int32_t mid = (lo + hi) >> 1;
                if (path >> bit & 1)
                    lo = mid + 1;
                else
                    hi = mid - 1;
            }
            t.by_round[r][path] = (int32_t)tab[(lo + hi) >> 1].key;
        }
    }
    return t;
}

// Rounds a search of last + 1 rows takes at most.
int rounds_for(int32_t last)
{
    int rounds = 0;
    while (rounds < 31 && (1u << rounds) <= (uint32_t)last + 1u)
        rounds++;
    return rounds;
}

// The kernels below are compiled for AVX2 whatever the build's target; they
// run only where the CPU has it. clang spells the pragma its own way.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define ICV_LANE_OP static __attribute__((always_inline)) inline

/*
 * Four lanes per vector, probe keys read with four scalar loads. On AMD Zen 1
 * and 2 this beats a gather (microcoded there), and 256-bit operations are
 * split into two 128-bit ones anyway.
 */
struct lanes4_loads {
    using vec = __m128i;
    static constexpr int LANES = 4;
    static constexpr int TOP_ROUNDS = 3; // round 2 picks among 4 keys
    ICV_LANE_OP vec load(const void *p) { return _mm_loadu_si128((const __m128i *)p); }
    ICV_LANE_OP void store(void *p, vec v) { _mm_storeu_si128((__m128i *)p, v); }
    ICV_LANE_OP vec set1(int32_t x) { return _mm_set1_epi32(x); }
    ICV_LANE_OP vec add(vec a, vec b) { return _mm_add_epi32(a, b); }
    ICV_LANE_OP vec sub(vec a, vec b) { return _mm_sub_epi32(a, b); }
    ICV_LANE_OP vec half(vec a) { return _mm_srli_epi32(a, 1); }
    ICV_LANE_OP vec gt(vec a, vec b) { return _mm_cmpgt_epi32(a, b); }
    ICV_LANE_OP vec eq(vec a, vec b) { return _mm_cmpeq_epi32(a, b); }
    ICV_LANE_OP vec or_not(vec a, vec b) { return _mm_or_si128(a, _mm_xor_si128(b, set1(-1))); }
    ICV_LANE_OP vec blend(vec a, vec b, vec take_b) { return _mm_blendv_epi8(a, b, take_b); }
    ICV_LANE_OP vec clamp(vec k, vec lowest)
    {
        return _mm_min_epu32(_mm_max_epu32(k, lowest), set1(0x7FFFFFFF));
    }
    ICV_LANE_OP vec pick(vec keys, vec path)
    {
        return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(keys), path));
    }
    ICV_LANE_OP vec probe(const code_pair *tab, vec mid)
    {
        uint64_t a = (uint64_t)_mm_cvtsi128_si64(mid), b = (uint64_t)_mm_extract_epi64(mid, 1);
        __m128i k = _mm_cvtsi32_si128((int)tab[(uint32_t)a].key);
        k = _mm_insert_epi32(k, (int)tab[a >> 32].key, 1);
        k = _mm_insert_epi32(k, (int)tab[(uint32_t)b].key, 2);
        return _mm_insert_epi32(k, (int)tab[b >> 32].key, 3);
    }
};

/* Eight lanes per vector, probe keys gathered. */
struct lanes8_gathers {
    using vec = __m256i;
    static constexpr int LANES = 8;
    static constexpr int TOP_ROUNDS = 4; // round 3 picks among 8 keys
    ICV_LANE_OP vec load(const void *p) { return _mm256_loadu_si256((const __m256i *)p); }
    ICV_LANE_OP void store(void *p, vec v) { _mm256_storeu_si256((__m256i *)p, v); }
    ICV_LANE_OP vec set1(int32_t x) { return _mm256_set1_epi32(x); }
    ICV_LANE_OP vec add(vec a, vec b) { return _mm256_add_epi32(a, b); }
    ICV_LANE_OP vec sub(vec a, vec b) { return _mm256_sub_epi32(a, b); }
    ICV_LANE_OP vec half(vec a) { return _mm256_srli_epi32(a, 1); }
    ICV_LANE_OP vec gt(vec a, vec b) { return _mm256_cmpgt_epi32(a, b); }
    ICV_LANE_OP vec eq(vec a, vec b) { return _mm256_cmpeq_epi32(a, b); }
    ICV_LANE_OP vec or_not(vec a, vec b)
    {
        return _mm256_or_si256(a, _mm256_xor_si256(b, set1(-1)));
    }
    ICV_LANE_OP vec blend(vec a, vec b, vec take_b) { return _mm256_blendv_epi8(a, b, take_b); }
    ICV_LANE_OP vec clamp(vec k, vec lowest)
    {
        return _mm256_min_epu32(_mm256_max_epu32(k, lowest), set1(0x7FFFFFFF));
    }
    ICV_LANE_OP vec pick(vec keys, vec path) { return _mm256_permutevar8x32_epi32(keys, path); }
    ICV_LANE_OP vec probe(const code_pair *tab, vec mid)
    {
        return _mm256_i32gather_epi32((const int *)tab, mid, sizeof(code_pair));
    }
};

/* One round for one vector: the update described at the top of the file.
 * Returns the lanes whose key is larger than the probe. */
template <class V>
ICV_LANE_OP typename V::vec narrow(typename V::vec probe, typename V::vec want, typename V::vec mid,
                                   typename V::vec &lo, typename V::vec &hi)
{
    const typename V::vec smaller = V::gt(probe, want), larger = V::gt(want, probe);
    hi = V::blend(V::add(mid, smaller), hi, larger);      // mid - 1 or mid
    lo = V::blend(V::sub(mid, V::set1(-1)), lo, smaller); // mid + 1
    return larger;
}

/* Searches keys[0 .. GROUPS * LANES - 1] in `rounds` rounds: FIXED_ROUNDS
 * when that is not 0, so that the compiler unrolls them and keeps every
 * lane's state in registers. Keys compare as signed numbers: the caller
 * checked that every row's key is below 0x7FFFFFFF, and wanted keys are
 * clamped into [row 0's key, 0x7FFFFFFF], which keeps every comparison. */
template <class V, int GROUPS, int FIXED_ROUNDS>
ICV_LANE_OP void search_chunk(const code_pair *tab, int32_t last, int any_rounds,
                              const top_keys<V::TOP_ROUNDS> &top, const uint32_t *keys,
                              int32_t *rows)
{
    using vec = typename V::vec;
    const int rounds = FIXED_ROUNDS != 0 ? FIXED_ROUNDS : any_rounds;
    const vec first_key = V::set1((int32_t)tab[0].key);
    vec want[GROUPS], lo[GROUPS], hi[GROUPS], path[GROUPS];
    for (int g = 0; g < GROUPS; g++) {
        want[g] = V::clamp(V::load(keys + V::LANES * g), first_key);
        lo[g] = V::set1(0);
        hi[g] = V::set1(last);
        path[g] = V::set1(0);
    }
    for (int r = 0; r < V::TOP_ROUNDS; r++) {
        const vec round_keys = V::load(top.by_round[r]);
        for (int g = 0; g < GROUPS; g++) {
            vec mid = V::half(V::add(lo[g], hi[g]));
            vec larger = narrow<V>(V::pick(round_keys, path[g]), want[g], mid, lo[g], hi[g]);
            path[g] = V::sub(V::add(path[g], path[g]), larger);
        }
    }
#if !defined(__clang__)
#pragma GCC unroll 16
#endif
    for (int r = V::TOP_ROUNDS; r < rounds - 1; r++) {
        for (int g = 0; g < GROUPS; g++) {
            vec mid = V::half(V::add(lo[g], hi[g]));
            narrow<V>(V::probe(tab, mid), want[g], mid, lo[g], hi[g]);
        }
    }
    for (int g = 0; g < GROUPS; g++) {
        // The last round (one more than needed for a table of the rows the
        // top rounds read, which changes nothing): a lane found its row when
        // this probe equals its key, and that row is this round's mid.
        vec mid = V::half(V::add(lo[g], hi[g]));
        vec found = V::eq(V::probe(tab, mid), V::load(keys + V::LANES * g));
        V::store(rows + V::LANES * g, V::or_not(mid, found));
    }
}

/* The last n keys, 0 < n <= GROUPS * LANES: padded with row 0's key to the
 * fewest groups that hold them; the padding's rows are dropped. */
template <class V, int GROUPS, int FIXED_ROUNDS>
ICV_LANE_OP void search_tail(const code_pair *tab, int32_t last, int rounds,
                             const top_keys<V::TOP_ROUNDS> &top, const uint32_t *keys, size_t n,
                             int32_t *rows)
{
    if constexpr (GROUPS > 1) {
        if (n <= (size_t)(GROUPS - 1) * V::LANES) {
            search_tail<V, GROUPS - 1, FIXED_ROUNDS>(tab, last, rounds, top, keys, n, rows);
            return;
        }
    }
    constexpr size_t CHUNK = (size_t)GROUPS * V::LANES;
    uint32_t tail_keys[CHUNK];
    int32_t tail_rows[CHUNK];
    for (size_t j = 0; j < CHUNK; j++)
        tail_keys[j] = j < n ? keys[j] : tab[0].key;
    search_chunk<V, GROUPS, FIXED_ROUNDS>(tab, last, rounds, top, tail_keys, tail_rows);
    memcpy(rows, tail_rows, n * sizeof rows[0]);
}

template <class V, int GROUPS, int FIXED_ROUNDS>
ICV_LANE_OP void search_keys(const code_pair *tab, int32_t last, int rounds, const uint32_t *keys,
                             size_t n, int32_t *rows)
{
    constexpr size_t CHUNK = (size_t)GROUPS * V::LANES;
    const top_keys<V::TOP_ROUNDS> top = read_top_keys<V::TOP_ROUNDS>(tab, last);
    size_t i = 0;
    for (; n - i >= CHUNK; i += CHUNK)
        search_chunk<V, GROUPS, FIXED_ROUNDS>(tab, last, rounds, top, keys + i, rows + i);
    if (i < n)
        search_tail<V, GROUPS, FIXED_ROUNDS>(tab, last, rounds, top, keys + i, n - i, rows + i);
}

// The largest tables in use have 16,384 to 32,767 rows: 15 rounds.
constexpr int USUAL_ROUNDS = 15;

template <class V, int GROUPS>
ICV_LANE_OP void search_lockstep(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                                 int32_t *rows)
{
    const int rounds = rounds_for(last);
    if (rounds == USUAL_ROUNDS)
        search_keys<V, GROUPS, USUAL_ROUNDS>(tab, last, rounds, keys, n, rows);
    else
        search_keys<V, GROUPS, 0>(tab, last, rounds, keys, n, rows);
}

/*
 * Vectors in flight per kernel: about as many as the registers hold with
 * their lane's key, lo and hi (16 registers with AVX2, 32 with AVX-512VL,
 * where the same instructions get EVEX forms). On AMD Zen 4, 512-key
 * batches: 4 lanes x 5, 7.1 ns a lookup; 4 x 8 with 32 registers, 6.1;
 * 8 lanes gathered x 5, 5.7; x 8 with 32 registers, 5.6, and better on
 * short batches, whose tail takes fewer groups. More groups gained nothing.
 * Reproduce with icv_bench's lookup_* benchmarks (bench/lookup_bench.cpp),
 * each kernel forced by ICV_FAST_KERNEL (bench/RESULTS.md).
 */
void search_avx2(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n, int32_t *rows)
{
    search_lockstep<lanes4_loads, 5>(tab, last, keys, n, rows);
}

void search_avx2_gather(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                        int32_t *rows)
{
    search_lockstep<lanes8_gathers, 5>(tab, last, keys, n, rows);
}

__attribute__((target("avx512f,avx512vl"))) void
search_avx512(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n, int32_t *rows)
{
    search_lockstep<lanes4_loads, 8>(tab, last, keys, n, rows);
}

__attribute__((target("avx512f,avx512vl"))) void search_avx512_gather(const code_pair *tab,
                                                                      int32_t last,
                                                                      const uint32_t *keys,
                                                                      size_t n, int32_t *rows)
{
    search_lockstep<lanes8_gathers, 8>(tab, last, keys, n, rows);
}

#undef ICV_LANE_OP
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const kernel_entry KERNELS[FIND_KERNEL_COUNT] = {
    {find_code_pairs_plain, 1},
    {search_avx2, (1 << lanes4_loads::TOP_ROUNDS) - 1},
    {search_avx2_gather, (1 << lanes8_gathers::TOP_ROUNDS) - 1},
    {search_avx512, (1 << lanes4_loads::TOP_ROUNDS) - 1},
    {search_avx512_gather, (1 << lanes8_gathers::TOP_ROUNDS) - 1},
};

bool cpu_supports(find_kernel k)
{
    switch (k) {
    case FIND_KERNEL_SCALAR:
        return true;
    case FIND_KERNEL_AVX2:
    case FIND_KERNEL_AVX2_GATHER:
        return __builtin_cpu_supports("avx2");
    case FIND_KERNEL_AVX512:
    case FIND_KERNEL_AVX512_GATHER:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    default:
        return false;
    }
}

#else

const kernel_entry KERNELS[FIND_KERNEL_COUNT] = {{find_code_pairs_plain, 1}};

bool cpu_supports(find_kernel k)
{
    return k == FIND_KERNEL_SCALAR;
}

#endif

} // namespace

const char *find_kernel_name(find_kernel k)
{
    return k >= 0 && k < FIND_KERNEL_COUNT ? KERNEL_NAMES[k] : "unknown";
}

int find_kernel_supported(find_kernel k)
{
    return cpu_supports(k);
}

void find_code_pairs_with(find_kernel k, const code_pair *tab, int32_t last, const uint32_t *keys,
                          size_t n, int32_t *rows)
{
    // Small tables, keys at the top of the range and a key or two go the
    // plain way.
    const kernel_entry &e = KERNELS[k];
    if (last + 1 < e.min_rows || tab[last].key >= 0x7FFFFFFFu || n < 2)
        find_code_pairs_plain(tab, last, keys, n, rows);
    else
        e.search(tab, last, keys, n, rows);
}

void find_code_pairs(const code_pair *tab, int32_t last, const uint32_t *keys, size_t n,
                     int32_t *rows)
{
    find_code_pairs_with(find_kernel_in_use(), tab, last, keys, n, rows);
}
