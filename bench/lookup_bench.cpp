#include "lookup_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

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
        if (i % window == 0)
            b.starts.push_back(b.keys.size());
        const uint32_t u = in.text[i];
        if (u >= 0x80)
            b.keys.push_back(u);
    }
    b.starts.push_back(b.keys.size());
    return b;
}

using search_fn = void (*)(const code_pair *, int32_t, const uint32_t *, size_t, int32_t *);

void bm_lookup(benchmark::State &state, std::shared_ptr<key_batches> b, search_fn search)
{
    std::vector<int32_t> rows(b->keys.size());
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < b->starts.size(); ++i)
            search(unicode_big5hk2008_tab, table_last, b->keys.data() + b->starts[i],
                   b->starts[i + 1] - b->starts[i], rows.data() + b->starts[i]);
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * b->keys.size(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

void register_lookup_benchmarks(const std::vector<corpus> &inputs)
{
    for (const corpus &in : inputs) {
        auto b = std::make_shared<key_batches>(batches_of(in));
        if (b->keys.empty())
            continue;
        benchmark::RegisterBenchmark(("lookup_" + in.name + "/lockstep").c_str(), bm_lookup, b,
                                     find_code_pairs)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lookup_" + in.name + "/plain").c_str(), bm_lookup, b,
                                     find_code_pairs_plain)
            ->Unit(benchmark::kMillisecond);
    }
}
