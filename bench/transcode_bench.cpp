/*
 * Benchmarks the UTF-8 decoder and encoder by themselves. Each input is prepared once as code
 * points and as UTF-8, and the benchmarks of all supported forms share that copy. The timed loops
 * work in blocks into a small reused buffer, so they measure conversion rather than the filling of
 * a large output.
 */
#include "transcode_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pairs/utf8_transcode.h"

namespace
{

// Code points per call, as a fast path's block.
constexpr size_t block = 4096;

struct transcode_input {
    std::vector<uint32_t> cps;
    std::vector<unsigned char> utf8;
};

std::shared_ptr<transcode_input> input_of(const corpus &c)
{
    auto in = std::make_shared<transcode_input>();
    in->cps.assign(c.text.begin(), c.text.end());
    // Four bytes is the longest UTF-8 sequence, so this size is enough for any text; the resize
    // below trims it to what was written.
    in->utf8.resize(4 * in->cps.size());
    size_t written;
    utf8_transcoder_for(FAST_PASSES_SCALAR)
        .encode(in->cps.data(), in->cps.size(), in->utf8.data(), in->utf8.size(), &written);
    in->utf8.resize(written);
    return in;
}

// The inverted rate shows seconds per code point, which makes decoding and encoding comparable
// although their input sizes in bytes differ.
void per_char(benchmark::State &state, size_t chars)
{
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(chars),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bm_decode(benchmark::State &state, std::shared_ptr<transcode_input> in, fast_passes form)
{
    const utf8_transcoder &t = utf8_transcoder_for(form);
    std::vector<uint32_t> cps(block);
    for (auto _ : state) {
        size_t at = 0, read;
        while (at < in->utf8.size()) {
            // The output limit is counted in code points, while read reports the bytes consumed.
            // Characters differ in length, so only read tells where the next block starts.
            if (t.decode(in->utf8.data() + at, in->utf8.size() - at, cps.data(), block, &read) == 0)
                state.SkipWithError("the input stopped the decoder");
            at += read;
            benchmark::DoNotOptimize(cps.data());
            benchmark::ClobberMemory();
        }
    }
    per_char(state, in->cps.size());
}

void bm_encode(benchmark::State &state, std::shared_ptr<transcode_input> in, fast_passes form)
{
    const utf8_transcoder &t = utf8_transcoder_for(form);
    std::vector<unsigned char> out(4 * block);
    for (auto _ : state) {
        size_t written;
        for (size_t at = 0; at < in->cps.size(); at += block) {
            // The last block may be short: 10000 code points are encoded as 4096, 4096 and 1808.
            const size_t n = in->cps.size() - at < block ? in->cps.size() - at : block;
            t.encode(in->cps.data() + at, n, out.data(), out.size(), &written);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    per_char(state, in->cps.size());
}

} // namespace

void register_transcode_benchmarks(const std::vector<corpus> &inputs)
{
    static constexpr std::pair<fast_passes, const char *> FORMS[] = {
        {FAST_PASSES_SCALAR, "scalar"}, {FAST_PASSES_AVX2, "avx2"}, {FAST_PASSES_AVX512, "avx512"}};
    for (const corpus &c : inputs) {
        auto in = input_of(c);
        for (const auto &[form, name] : FORMS) {
            // Forms the CPU cannot run are left out, so the list of results varies with the
            // machine.
            if (!fast_passes_supported(form))
                continue;
            const std::string suffix = std::string("/") + name + "/" + c.name;
            benchmark::RegisterBenchmark(("Transcode/utf8_to_code_points" + suffix).c_str(),
                                         bm_decode, in, form)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Transcode/code_points_to_utf8" + suffix).c_str(),
                                         bm_encode, in, form)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
