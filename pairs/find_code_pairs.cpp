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
#include "icv/big5hkscs2008.h"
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

const char *const KERNEL_NAMES[FIND_KERNEL_COUNT] = {"scalar", "avx2",          "avx2_gather",
                                                     "avx512", "avx512_gather", "avx512_wide"};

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
    ICV_LANE_OP vec pick(const int32_t *keys, int, vec path)
    {
        return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(load(keys)), path));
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
    static constexpr int TOP_ROUNDS = 6; // round 5 picks among 32 keys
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
    // Eight keys per permute; from round 4 on, the path's bits 3 and 4 choose
    // among the permutes.
    ICV_LANE_OP vec pick(const int32_t *keys, int r, vec path)
    {
        const vec p0 = _mm256_permutevar8x32_epi32(load(keys), path);
        if (r < 4)
            return p0;
        const vec bit3 = _mm256_slli_epi32(path, 28), bit4 = _mm256_slli_epi32(path, 27);
        const vec low = by_sign(p0, _mm256_permutevar8x32_epi32(load(keys + 8), path), bit3);
        if (r == 4)
            return low;
        const vec high = by_sign(_mm256_permutevar8x32_epi32(load(keys + 16), path),
                                 _mm256_permutevar8x32_epi32(load(keys + 24), path), bit3);
        return by_sign(low, high, bit4);
    }
    // b in the lanes whose sign bit is set in take_b, else a
    ICV_LANE_OP vec by_sign(vec a, vec b, vec take_b)
    {
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b),
                                                    _mm256_castsi256_ps(take_b)));
    }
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
        for (int g = 0; g < GROUPS; g++) {
            vec mid = V::half(V::add(lo[g], hi[g]));
            vec larger =
                narrow<V>(V::pick(top.by_round[r], r, path[g]), want[g], mid, lo[g], hi[g]);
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
 * On AMD Zen 5, the 8-lane kernels picking 6 rounds' keys in registers
 * instead of 4: 4.9 to 4.6 ns a lookup with 16 registers, 4.5 to 4.1 with 32.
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

/*
 * Sixteen lanes per AVX-512 vector. The first 8 rounds probe at most 255
 * rows, the same for every key: their keys are read from the table at each
 * call into a few registers' worth of memory and picked by permutes, indexed
 * by the lane's path; only the later rounds gather. Rows of round r sit at
 * (1 << r) - 1 + path in breadth-first order.
 */
// g++ 12's 512-bit intrinsics start from a self-initialised "undefined"
// vector, which its maybe-uninitialized warning flags once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr int WIDE_LANES = 16;
constexpr int WIDE_TOP_ROUNDS = 8;
constexpr int WIDE_TOP_ROWS = (1 << WIDE_TOP_ROUNDS) - 1;

struct wide_top_rows {
    int32_t row[WIDE_TOP_ROWS];
};

constexpr wide_top_rows wide_top_rows_for(int32_t last)
{
    // Every entry is written before it is read (zero-filling them would
    // cost a call to memset, which the module does not import).
    wide_top_rows t;
    int32_t lo[1 << (WIDE_TOP_ROUNDS - 1)], hi[1 << (WIDE_TOP_ROUNDS - 1)];
    lo[0] = 0, hi[0] = last;
    for (int r = 0; r < WIDE_TOP_ROUNDS; r++) {
        const int width = 1 << r;
        // Children overwrite their parent's slots from the right.
        for (int path = width - 1; path >= 0; path--) {
            const int32_t mid = (lo[path] + hi[path]) >> 1;
            t.row[width - 1 + path] = mid;
            if (r + 1 < WIDE_TOP_ROUNDS) {
                lo[2 * path + 1] = mid + 1, hi[2 * path + 1] = hi[path];
                lo[2 * path] = lo[path], hi[2 * path] = mid - 1;
            }
        }
    }
    return t;
}

// The row numbers for the Unicode to Big5-HKSCS:2008 table, the largest one
// searched; tables of other sizes get theirs at each call.
constexpr int32_t HK2008_LAST =
    (int32_t)(sizeof unicode_big5hk2008_tab / sizeof unicode_big5hk2008_tab[0]) - 1;
constexpr wide_top_rows HK2008_TOP_ROWS = wide_top_rows_for(HK2008_LAST);

/* The top rows' keys: rounds 0 to 4 one vector each (padded), round 5 two,
 * round 6 four, round 7 eight. */
constexpr int WIDE_SMALL_ROUNDS = 5;
constexpr int wide_round_start(int r)
{
    return r <= WIDE_SMALL_ROUNDS ? WIDE_LANES * r : WIDE_LANES * WIDE_SMALL_ROUNDS + (1 << r) - 32;
}
struct wide_top_keys {
    alignas(64) int32_t key[wide_round_start(WIDE_TOP_ROUNDS)];
};

#define ICV_WIDE_OP static __attribute__((target("avx512f"), always_inline)) inline

ICV_WIDE_OP void read_wide_top_keys(const code_pair *tab, const wide_top_rows &rows,
                                    wide_top_keys &t)
{
    for (int r = 0; r < WIDE_TOP_ROUNDS; r++) {
        const int width = 1 << r, start = wide_round_start(r);
        for (int path = 0; path < width; path++)
            t.key[start + path] = (int32_t)tab[rows.row[width - 1 + path]].key;
        for (int pad = width; pad < WIDE_LANES; pad++) // never picked
            t.key[start + pad] = t.key[start];
    }
}

ICV_WIDE_OP __m512i wide_load(const wide_top_keys &t, int start)
{
    return _mm512_load_si512((const void *)(t.key + start));
}

/* Round r's probe key for each lane, by its path (below 1 << r). */
template <int R> ICV_WIDE_OP __m512i wide_pick(const __m512i (&k)[8], __m512i path)
{
    if constexpr (R < WIDE_SMALL_ROUNDS) {
        return _mm512_permutexvar_epi32(path, k[0]);
    } else {
        // 32 keys per pair of vectors, the pair chosen by the path's higher bits.
        __m512i pick[4];
        for (int i = 0; i < (1 << (R - WIDE_SMALL_ROUNDS)); i++)
            pick[i] = _mm512_permutex2var_epi32(k[2 * i], path, k[2 * i + 1]);
        if constexpr (R == 5)
            return pick[0];
        const __mmask16 bit5 = _mm512_test_epi32_mask(path, _mm512_set1_epi32(32));
        __m512i low = _mm512_mask_mov_epi32(pick[0], bit5, pick[1]);
        if constexpr (R == 6)
            return low;
        __m512i high = _mm512_mask_mov_epi32(pick[2], bit5, pick[3]);
        const __mmask16 bit6 = _mm512_test_epi32_mask(path, _mm512_set1_epi32(64));
        return _mm512_mask_mov_epi32(low, bit6, high);
    }
}

/* One round for one vector, as narrow() above; returns the lanes whose key
 * is larger than the probe. Compares are unsigned, as find_code_pair's. */
ICV_WIDE_OP __mmask16 wide_narrow(__m512i probe, __m512i want, __m512i mid, __m512i &lo,
                                  __m512i &hi)
{
    const __m512i one = _mm512_set1_epi32(1);
    const __mmask16 smaller = _mm512_cmplt_epu32_mask(want, probe);
    const __mmask16 larger = _mm512_cmpgt_epu32_mask(want, probe);
    hi = _mm512_mask_mov_epi32(_mm512_mask_sub_epi32(mid, smaller, mid, one), larger, hi);
    lo = _mm512_mask_add_epi32(lo, _knot_mask16(smaller), mid, one);
    return larger;
}

ICV_WIDE_OP __m512i wide_probe(const code_pair *tab, __m512i mid)
{
    return _mm512_i32gather_epi32(mid, (const void *)tab, sizeof(code_pair));
}

ICV_WIDE_OP __m512i wide_mid(__m512i lo, __m512i hi)
{
    return _mm512_srli_epi32(_mm512_add_epi32(lo, hi), 1);
}

template <int R, int GROUPS>
ICV_WIDE_OP void wide_top_round(const wide_top_keys &t, __m512i (&lo)[GROUPS],
                                __m512i (&hi)[GROUPS], __m512i (&path)[GROUPS],
                                const __m512i (&want)[GROUPS])
{
    __m512i k[8];
    const int vectors = R < WIDE_SMALL_ROUNDS ? 1 : 1 << (R - 4);
    for (int i = 0; i < vectors; i++)
        k[i] = wide_load(t, wide_round_start(R) + WIDE_LANES * i);
    for (int g = 0; g < GROUPS; g++) {
        const __m512i mid = wide_mid(lo[g], hi[g]);
        const __mmask16 larger = wide_narrow(wide_pick<R>(k, path[g]), want[g], mid, lo[g], hi[g]);
        const __m512i twice = _mm512_add_epi32(path[g], path[g]);
        path[g] = _mm512_mask_add_epi32(twice, larger, twice, _mm512_set1_epi32(1));
    }
}

/* Searches keys[0 .. n), n at most GROUPS * 16 (exactly that unless TAIL),
 * in `rounds` rounds (FIXED_ROUNDS when not 0); a tail's missing lanes
 * search row 0's key and are not stored. */
template <int GROUPS, int FIXED_ROUNDS, bool TAIL>
ICV_WIDE_OP void wide_chunk(const code_pair *tab, int32_t last, int any_rounds,
                            const wide_top_keys &t, const uint32_t *keys, size_t n, int32_t *rows)
{
    const int rounds = FIXED_ROUNDS != 0 ? FIXED_ROUNDS : any_rounds;
    const __m512i first_key = _mm512_set1_epi32((int32_t)tab[0].key);
    __m512i key[GROUPS], want[GROUPS], lo[GROUPS], hi[GROUPS], path[GROUPS];
    __mmask16 used[GROUPS];
    for (int g = 0; g < GROUPS; g++) {
        const size_t left = n - (size_t)WIDE_LANES * g;
        used[g] = !TAIL || left >= WIDE_LANES ? (__mmask16)0xFFFF : (__mmask16)((1u << left) - 1);
        key[g] = _mm512_mask_loadu_epi32(first_key, used[g], keys + WIDE_LANES * g);
        want[g] = _mm512_max_epu32(key[g], first_key);
        lo[g] = _mm512_setzero_si512();
        hi[g] = _mm512_set1_epi32(last);
        path[g] = _mm512_setzero_si512();
    }
    wide_top_round<0>(t, lo, hi, path, want);
    wide_top_round<1>(t, lo, hi, path, want);
    wide_top_round<2>(t, lo, hi, path, want);
    wide_top_round<3>(t, lo, hi, path, want);
    wide_top_round<4>(t, lo, hi, path, want);
    wide_top_round<5>(t, lo, hi, path, want);
    wide_top_round<6>(t, lo, hi, path, want);
    wide_top_round<7>(t, lo, hi, path, want);
#if !defined(__clang__)
#pragma GCC unroll 16
#endif
    for (int r = WIDE_TOP_ROUNDS; r < rounds - 1; r++) {
        for (int g = 0; g < GROUPS; g++) {
            const __m512i mid = wide_mid(lo[g], hi[g]);
            wide_narrow(wide_probe(tab, mid), want[g], mid, lo[g], hi[g]);
        }
    }
    for (int g = 0; g < GROUPS; g++) {
        // The last round, as in search_chunk.
        const __m512i mid = wide_mid(lo[g], hi[g]);
        const __m512i probe = wide_probe(tab, mid);
        const __mmask16 found = _mm512_cmpeq_epi32_mask(probe, key[g]);
        const __m512i row = _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), found, mid);
        _mm512_mask_storeu_epi32(rows + WIDE_LANES * g, used[g], row);
    }
}

template <int GROUPS, int FIXED_ROUNDS>
ICV_WIDE_OP void wide_tail(const code_pair *tab, int32_t last, int rounds, const wide_top_keys &t,
                           const uint32_t *keys, size_t n, int32_t *rows)
{
    if constexpr (GROUPS > 1) {
        if (n <= (size_t)(GROUPS - 1) * WIDE_LANES) {
            wide_tail<GROUPS - 1, FIXED_ROUNDS>(tab, last, rounds, t, keys, n, rows);
            return;
        }
    }
    wide_chunk<GROUPS, FIXED_ROUNDS, true>(tab, last, rounds, t, keys, n, rows);
}

template <int GROUPS, int FIXED_ROUNDS>
ICV_WIDE_OP void wide_keys(const code_pair *tab, int32_t last, int rounds, const wide_top_keys &t,
                           const uint32_t *keys, size_t n, int32_t *rows)
{
    constexpr size_t CHUNK = (size_t)GROUPS * WIDE_LANES;
    size_t i = 0;
    for (; n - i >= CHUNK; i += CHUNK)
        wide_chunk<GROUPS, FIXED_ROUNDS, false>(tab, last, rounds, t, keys + i, CHUNK, rows + i);
    if (i < n)
        wide_tail<GROUPS, FIXED_ROUNDS>(tab, last, rounds, t, keys + i, n - i, rows + i);
}

/*
 * Groups in flight: 5, whose state (key, want, lo, hi and path per group)
 * and a round's top keys fit the 32 registers. On AMD Zen 5, keys of
 * 512-character windows of real text: 4 groups 3.3 ns a lookup, 5 2.6,
 * 6 2.7, 8 3.7 (spilling); the 8-lane gathering kernel 4.3.
 */
constexpr int WIDE_GROUPS = 5;

__attribute__((target("avx512f"))) void search_avx512_wide(const code_pair *tab, int32_t last,
                                                           const uint32_t *keys, size_t n,
                                                           int32_t *rows)
{
    wide_top_keys t;
    if (last == HK2008_LAST) {
        read_wide_top_keys(tab, HK2008_TOP_ROWS, t);
    } else {
        const wide_top_rows top_rows = wide_top_rows_for(last);
        read_wide_top_keys(tab, top_rows, t);
    }
    const int rounds = rounds_for(last);
    if (rounds == USUAL_ROUNDS)
        wide_keys<WIDE_GROUPS, USUAL_ROUNDS>(tab, last, rounds, t, keys, n, rows);
    else
        wide_keys<WIDE_GROUPS, 0>(tab, last, rounds, t, keys, n, rows);
}

#undef ICV_WIDE_OP
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const kernel_entry KERNELS[FIND_KERNEL_COUNT] = {
    {find_code_pairs_plain, 1},
    {search_avx2, (1 << lanes4_loads::TOP_ROUNDS) - 1},
    {search_avx2_gather, (1 << lanes8_gathers::TOP_ROUNDS) - 1},
    {search_avx512, (1 << lanes4_loads::TOP_ROUNDS) - 1},
    {search_avx512_gather, (1 << lanes8_gathers::TOP_ROUNDS) - 1},
    {search_avx512_wide, WIDE_TOP_ROWS},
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
    case FIND_KERNEL_AVX512_WIDE:
        return __builtin_cpu_supports("avx512f");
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
