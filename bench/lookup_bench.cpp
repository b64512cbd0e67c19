/*
 * Benchmarks the code table search on its own. Each input is cut into windows of characters, and
 * the non-ASCII ones become batches of keys. Every search variant is then registered on those same
 * batches, so the results for one input differ by the search alone.
 */
#include "lookup_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pairs/find_code_pairs.h"

extern "C" const code_pair unicode_big5hk2008_tab[18470];

namespace
{

constexpr int32_t table_last = 18470 - 1;
constexpr size_t window = 512; // characters whose keys the fast path searches as one batch

// The keys (characters from U+0080 up) of each window of the input.
struct key_batches {
    std::vector<uint32_t> keys;
    std::vector<size_t> starts; // batch i is keys[starts[i] .. starts[i + 1])
};

key_batches batches_of(const corpus &in)
{
    key_batches b;
    for (size_t i = 0; i < in.chars(); ++i) {
        // A batch starts every 512 characters, not every 512 keys, so a window of pure ASCII gives
        // an empty batch.
        if (i % window == 0)
            b.starts.push_back(b.keys.size());
        const uint32_t u = in.text[i];
        if (u >= 0x80)
            b.keys.push_back(u);
    }
    // The closing entry gives the last batch its end: 600 characters without ASCII give starts of
    // 0, 512 and 600.
    b.starts.push_back(b.keys.size());
    return b;
}

// search(keys, n, rows) runs one batch.
template <class Search> void bm_lookup(benchmark::State &state, const key_batches &b, Search search)
{
    std::vector<int32_t> rows(b.keys.size());
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < b.starts.size(); ++i)
            search(b.keys.data() + b.starts[i], b.starts[i + 1] - b.starts[i],
                   rows.data() + b.starts[i]);
        // Together with the clobber below, this keeps the compiler from dropping searches whose
        // rows are not read.
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    // An inverted rate is time per item, so the counter shows seconds per key searched.
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * b.keys.size(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Search>
void register_lookup(const std::string &name, std::shared_ptr<key_batches> b, Search search)
{
    // The lambda holds a shared pointer because the benchmark runs after the registering function
    // has returned.
    benchmark::RegisterBenchmark(name.c_str(), [b, search](benchmark::State &state) {
        bm_lookup(state, *b, search);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

void register_lookup_benchmarks(const std::vector<corpus> &inputs)
{
    for (const corpus &in : inputs) {
        auto b = std::make_shared<key_batches>(batches_of(in));
        // An ASCII input has no keys, and a time per lookup would have nothing to divide by.
        if (b->keys.empty())
            continue;
        // The kernel in use, the plain search, then each kernel this CPU has.
        const std::string prefix = "lookup_" + in.name + "/";
        register_lookup(prefix + "lockstep", b, [](const uint32_t *keys, size_t n, int32_t *rows) {
            find_code_pairs(unicode_big5hk2008_tab, table_last, keys, n, rows);
        });
        register_lookup(prefix + "plain", b, [](const uint32_t *keys, size_t n, int32_t *rows) {
            find_code_pairs_plain(unicode_big5hk2008_tab, table_last, keys, n, rows);
        });
        for (int k = 0; k < FIND_KERNEL_COUNT; k++) {
            const find_kernel kernel = (find_kernel)k;
            // A kernel the CPU lacks must not be registered, since running it would execute
            // unsupported instructions.
            if (kernel == FIND_KERNEL_SCALAR || !find_kernel_supported(kernel))
                continue;
            register_lookup(prefix + "kernel_" + find_kernel_name(kernel), b,
                            [kernel](const uint32_t *keys, size_t n, int32_t *rows) {
                                find_code_pairs_with(kernel, unicode_big5hk2008_tab, table_last,
                                                     keys, n, rows);
                            });
        }
    }
}
