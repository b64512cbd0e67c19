// icv_bench: our module against glibc's iconv(3) and ICU on the same UCS-2BE
// inputs, in one run. Prints Google Benchmark's table, then a summary of
// throughput and of our throughput as a ratio to each peer's.
//
// Unless told otherwise, Google Benchmark repeats each benchmark 3 times in random
// interleaved order (the machines are noisy; interleaving spreads the noise over all
// converters alike) and the summary takes the best run of each.
//
// Own flags (the rest go to Google Benchmark):
//   --icv_module=PATH      the module to load (default: this build's, or $ICV_BENCH_MODULE)
//   --icv_reference=PATH   the same module without its fast path, measured beside it
//                          (default: this build's, or $ICV_BENCH_REFERENCE_MODULE; "" for none)
//   --icv_out_buffer=N     output buffer of each conversion call, bytes (default 32768)
//   --icv_chars=N          length of the synthetic inputs (default: that of the real text)
//   --icv_max_real_chars=N cut the real text to N characters (default: all of it)
//   --icv_seed=N           seed of the synthetic inputs
#include <gnu/libc-version.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "char_probe.h"
#include "converters.h"
#include "corpus.h"
#include "module_loader.h"
#ifdef ICV_BENCH_LOOKUPS
#include "lookup_bench.h"
#endif

namespace
{

struct options {
    std::string module = default_module_path();
    std::string reference = default_reference_module_path();
    size_t out_buffer = 32768; // what iconv(1) uses for its output
    size_t chars = 0;
    size_t max_real_chars = 0;
    uint64_t seed = 20080808;
};

bool take_flag(const char *arg, const char *name, std::string &value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    value = arg + n + 1;
    return true;
}

// Removes our flags from argv, leaving Google Benchmark's.
options parse_options(int &argc, char **argv)
{
    options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (take_flag(argv[i], "--icv_module", v))
            o.module = v;
        else if (take_flag(argv[i], "--icv_reference", v))
            o.reference = v;
        else if (take_flag(argv[i], "--icv_out_buffer", v))
            o.out_buffer = std::stoull(v);
        else if (take_flag(argv[i], "--icv_chars", v))
            o.chars = std::stoull(v);
        else if (take_flag(argv[i], "--icv_max_real_chars", v))
            o.max_real_chars = std::stoull(v);
        else if (take_flag(argv[i], "--icv_seed", v))
            o.seed = std::stoull(v);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return o;
}

std::string cpu_model()
{
    std::ifstream f("/proc/cpuinfo");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

std::string hex(const std::string &bytes)
{
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

// The converters under comparison.
enum class converter { ours, ours_ref, glibc, icu };
constexpr converter all_converters[] = {converter::ours, converter::ours_ref, converter::glibc,
                                        converter::icu};
const char *converter_name(converter c)
{
    return c == converter::ours       ? "ours"
           : c == converter::ours_ref ? "ours_ref"
           : c == converter::glibc    ? "glibc"
                                      : "icu";
}

// Our module, and the same module without its fast path when there is one to load.
struct our_modules {
    loaded_module ours;
    loaded_module reference;
    bool has_reference = false;
    const loaded_module &of(converter c) const { return c == converter::ours ? ours : reference; }
    bool has(converter c) const { return c != converter::ours_ref || has_reference; }
};

// One whole conversion with open and close, untimed: for the checks.
conversion_result convert_once(converter c, const our_modules &mods, const corpus &in,
                               size_t out_buffer, std::vector<uint8_t> &out)
{
    std::vector<char> buffer(out_buffer);
    if (c == converter::icu) {
        icu_pair p = open_icu();
        auto r = drive_icu(p, in.ucs2be, buffer, &out);
        close_icu(p);
        return r;
    }
    if (c == converter::glibc) {
        void *cd = open_glibc();
        auto r = drive_iconv_style(glibc_iconv(), cd, in.ucs2be, buffer, &out);
        close_glibc(cd);
        return r;
    }
    const loaded_module &m = mods.of(c);
    void *cd = m.open();
    auto r = drive_iconv_style(m.iconv, cd, in.ucs2be, buffer, &out);
    m.close(cd);
    return r;
}

// Heap allocations of our conversion calls between open and close (those two not
// counted; the output is not kept, since keeping it allocates), and of the open
// itself, which shows that the hook sees the module's allocations.
struct module_allocs {
    size_t conversion = 0;
    size_t open = 0;
};
module_allocs count_module_allocs(const loaded_module &m, const corpus &in, size_t out_buffer)
{
    std::vector<char> buffer(out_buffer);
    module_allocs a;
    size_t before = allocs_counted();
    alloc_counting(true);
    void *cd = m.open();
    alloc_counting(false);
    a.open = allocs_counted() - before;
    before = allocs_counted();
    alloc_counting(true);
    drive_iconv_style(m.iconv, cd, in.ucs2be, buffer, nullptr);
    alloc_counting(false);
    a.conversion = allocs_counted() - before;
    m.close(cd);
    return a;
}

const std::optional<std::string> &form_of(const char_forms &f, converter c)
{
    return c == converter::glibc ? f.glibc : c == converter::icu ? f.icu : f.ours;
}

// Compares our whole output with a peer's; where they differ, finds the characters
// whose single-character outputs differ so that a broken run is told from a
// difference of mapping.
void compare_outputs(const corpus &in, converter peer, const std::vector<uint8_t> &ours,
                     const std::vector<uint8_t> &theirs, char_prober &probe)
{
    std::printf("  ours vs %-8s: ", converter_name(peer));
    if (ours == theirs) {
        std::printf("identical (%zu bytes)\n", ours.size());
        return;
    }
    if (peer == converter::ours_ref) {
        std::printf("DIFFERENT (%zu vs %zu bytes): the fast path changes the output\n", ours.size(),
                    theirs.size());
        return;
    }
    std::map<char16_t, size_t> differing;
    size_t occurrences = 0;
    for (size_t i = 0; i + 1 < in.ucs2be.size(); i += 2) {
        const char16_t cp = static_cast<char16_t>(in.ucs2be[i] << 8 | in.ucs2be[i + 1]);
        const char_forms &f = probe.forms(cp);
        if (f.ours != form_of(f, peer)) {
            ++differing[cp];
            ++occurrences;
        }
    }
    std::printf("%zu vs %zu bytes; %zu chars (%zu distinct) map differently", ours.size(),
                theirs.size(), occurrences, differing.size());
    if (occurrences == 0)
        std::printf(" -- yet the outputs differ: BROKEN RUN?");
    std::printf("\n");
    int shown = 0;
    for (const auto &[cp, n] : differing) {
        if (shown++ == 6) {
            std::printf("    ...\n");
            break;
        }
        const char_forms &f = probe.forms(cp);
        std::printf("    U+%04X x%zu: ours %s, %s %s\n", static_cast<unsigned>(cp), n,
                    hex(f.ours.value_or("")).c_str(), converter_name(peer),
                    hex(form_of(f, peer).value_or("")).c_str());
    }
}

// Converts each input once with each converter and checks the results; false when
// a converter failed (the benchmarks would measure a broken run).
bool check_inputs(const std::vector<corpus> &inputs, const our_modules &mods, size_t out_buffer,
                  char_prober &probe)
{
    bool all_ok = true;
    std::printf("Checks (outside the timing):\n");
    for (const corpus &in : inputs) {
        std::printf("%s: %s\n", in.name.c_str(), in.description.c_str());
        std::map<converter, std::vector<uint8_t>> out;
        for (converter c : all_converters) {
            if (!mods.has(c))
                continue;
            conversion_result r = convert_once(c, mods, in, out_buffer, out[c]);
            if (!r.ok || r.non_identical != 0) {
                std::printf("  %s FAILED: %s (%zu replacements)\n", converter_name(c),
                            r.ok ? "replacement characters written" : r.error.c_str(),
                            r.non_identical);
                all_ok = false;
            }
        }
        const module_allocs allocs = count_module_allocs(mods.ours, in, out_buffer);
        std::printf("  ours: %zu heap allocations between open and close%s (open itself: %zu)\n",
                    allocs.conversion,
                    allocs.conversion == 0 ? "" : " -- the conversion path must allocate nothing",
                    allocs.open);
        compare_outputs(in, converter::glibc, out[converter::ours], out[converter::glibc], probe);
        compare_outputs(in, converter::icu, out[converter::ours], out[converter::icu], probe);
        if (mods.has_reference)
            compare_outputs(in, converter::ours_ref, out[converter::ours], out[converter::ours_ref],
                            probe);
    }
    return all_ok;
}

// Counters: input bytes per second, time per character, and heap allocations made
// between open and close (those two not counted), per conversion.
void set_counters(benchmark::State &state, const corpus &in, size_t allocs)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["input"] = benchmark::Counter(n * in.ucs2be.size(), benchmark::Counter::kIsRate);
    state.counters["per_char"] = benchmark::Counter(
        n * in.chars(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = n > 0 ? static_cast<double>(allocs) / n : 0;
}

// Each iteration is what an application does for one document: open, convert, close.
void bm_module(benchmark::State &state, const loaded_module *m, const corpus *in, size_t out_size)
{
    std::vector<char> buffer(out_size);
    const size_t allocs_before = allocs_counted();
    for (auto _ : state) {
        void *cd = m->open();
        alloc_counting(true);
        conversion_result r = drive_iconv_style(m->iconv, cd, in->ucs2be, buffer, nullptr);
        alloc_counting(false);
        m->close(cd);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
    set_counters(state, *in, allocs_counted() - allocs_before);
}

void bm_glibc(benchmark::State &state, const corpus *in, size_t out_size)
{
    std::vector<char> buffer(out_size);
    const size_t allocs_before = allocs_counted();
    for (auto _ : state) {
        void *cd = open_glibc();
        alloc_counting(true);
        conversion_result r = drive_iconv_style(glibc_iconv(), cd, in->ucs2be, buffer, nullptr);
        alloc_counting(false);
        close_glibc(cd);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
    set_counters(state, *in, allocs_counted() - allocs_before);
}

void bm_icu(benchmark::State &state, const corpus *in, size_t out_size)
{
    std::vector<char> buffer(out_size);
    const size_t allocs_before = allocs_counted();
    for (auto _ : state) {
        icu_pair p = open_icu();
        alloc_counting(true);
        conversion_result r = drive_icu(p, in->ucs2be, buffer, nullptr);
        alloc_counting(false);
        close_icu(p);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
    set_counters(state, *in, allocs_counted() - allocs_before);
}

void register_benchmarks(const std::vector<corpus> &inputs, const our_modules &mods,
                         size_t out_size)
{
    for (const corpus &in : inputs) {
        for (converter c : all_converters) {
            if (!mods.has(c))
                continue;
            const std::string name = in.name + "/" + converter_name(c);
            benchmark::internal::Benchmark *b =
                c == converter::glibc
                    ? benchmark::RegisterBenchmark(name.c_str(), bm_glibc, &in, out_size)
                : c == converter::icu
                    ? benchmark::RegisterBenchmark(name.c_str(), bm_icu, &in, out_size)
                    : benchmark::RegisterBenchmark(name.c_str(), bm_module, &mods.of(c), &in,
                                                   out_size);
            b->Unit(benchmark::kMillisecond);
        }
    }
}

// Prints Google Benchmark's usual table and keeps the best time of each benchmark.
struct summary_reporter : benchmark::ConsoleReporter {
    explicit summary_reporter(OutputOptions o) : ConsoleReporter(o) {}

    struct best {
        double cpu_ns_per_iter = 0;
        double allocs = 0;        // the most seen in any run
        double ns_per_lookup = 0; // table search benchmarks only
    };
    std::map<std::string, best> results;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double ns = run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            best &b = results[run.benchmark_name()];
            if (b.cpu_ns_per_iter == 0 || ns < b.cpu_ns_per_iter)
                b.cpu_ns_per_iter = ns;
            if (auto a = run.counters.find("allocs"); a != run.counters.end())
                b.allocs = std::max(b.allocs, a->second.value);
            if (auto l = run.counters.find("per_lookup"); l != run.counters.end())
                if (b.ns_per_lookup == 0 || l->second.value * 1e9 < b.ns_per_lookup)
                    b.ns_per_lookup = l->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void print_summary(const summary_reporter &rep, const std::vector<corpus> &inputs)
{
    std::printf("\nSummary: best run of each, CPU time; MB/s = 10^6 bytes of UCS-2BE input per "
                "second;\nratios = our throughput / the other's (above 1: ours is faster); "
                "allocs = ours, per conversion.\n");
    std::printf("%-14s %8s |", "input", "chars");
    for (converter c : all_converters)
        std::printf(" %8s MB/s ns/char |", converter_name(c));
    std::printf(" %10s %8s %8s | %s\n", "ours/glibc", "ours/ICU", "ours/ref", "allocs");
    for (const corpus &in : inputs) {
        std::map<converter, double> ns;
        double allocs = -1;
        for (converter c : all_converters) {
            auto it = rep.results.find(in.name + "/" + converter_name(c));
            if (it == rep.results.end())
                continue;
            ns[c] = it->second.cpu_ns_per_iter;
            if (c == converter::ours)
                allocs = it->second.allocs;
        }
        if (ns.empty())
            continue;
        std::printf("%-14s %8zu |", in.name.c_str(), in.chars());
        for (converter c : all_converters) {
            if (ns.count(c))
                std::printf(" %13.1f %7.2f |", in.ucs2be.size() / ns[c] * 1e3, ns[c] / in.chars());
            else
                std::printf(" %13s %7s |", "-", "-");
        }
        auto ratio = [&](converter peer, int width) {
            if (ns.count(converter::ours) && ns.count(peer))
                std::printf(" %*.2f", width, ns[peer] / ns[converter::ours]);
            else
                std::printf(" %*s", width, "-");
        };
        ratio(converter::glibc, 10);
        ratio(converter::icu, 8);
        ratio(converter::ours_ref, 8);
        if (allocs >= 0)
            std::printf(" | %.0f\n", allocs);
        else
            std::printf(" | -\n");
    }

    bool header = false;
    for (const corpus &in : inputs) {
        auto lockstep = rep.results.find("lookup_" + in.name + "/lockstep");
        auto plain = rep.results.find("lookup_" + in.name + "/plain");
        if (lockstep == rep.results.end() || plain == rep.results.end())
            continue;
        if (!header)
            std::printf("\nThe table search alone, ns per lookup (keys of 512-character windows "
                        "searched as one batch):\n%-14s %9s %9s\n",
                        "input", "lockstep", "plain");
        header = true;
        std::printf("%-14s %9.2f %9.2f\n", in.name.c_str(), lockstep->second.ns_per_lookup,
                    plain->second.ns_per_lookup);
    }
}

// argv with our defaults for Google Benchmark's flags that the caller did not give.
std::vector<char *> with_default_flags(int argc, char **argv)
{
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    for (char *flag : {repetitions, interleaving}) {
        const std::string name(flag, std::strchr(flag, '=') - flag);
        if (std::none_of(args.begin(), args.end(), [&](const char *a) {
                return std::strncmp(a, name.c_str(), name.size()) == 0;
            }))
            args.push_back(flag);
    }
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc_in, char **argv_in)
{
    options opt = parse_options(argc_in, argv_in);
    std::vector<char *> args = with_default_flags(argc_in, argv_in);
    int argc = static_cast<int>(args.size()) - 1;
    char **argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    std::vector<corpus> inputs;
    our_modules mods;
    try {
        mods.ours = load_module(opt.module);
        if (!opt.reference.empty() && access(opt.reference.c_str(), R_OK) == 0) {
            mods.reference = load_module(opt.reference);
            mods.has_reference = true;
        }
        char_prober probe(mods.ours);
        const catalogue_texts texts = read_catalogues(default_catalogue_folders());
        corpus real = make_real_text(texts, probe, opt.max_real_chars);
        const size_t n = opt.chars ? opt.chars : real.chars() ? real.chars() : size_t(1) << 19;
        const std::vector<char16_t> mapped = mapped_bmp_chars(probe);
        if (real.chars() != 0)
            inputs.push_back(std::move(real));
        else
            std::printf("No zh_TW/zh_HK catalogues found: no real-text input, zipf_cjk stands "
                        "in for it.\n");
        inputs.push_back(make_zipf_cjk(mapped, n, opt.seed));
        inputs.push_back(make_ascii(texts, n, opt.seed));
        inputs.push_back(make_random_mapped(mapped, n, opt.seed));

        UVersionInfo icu_version;
        char icu_text[U_MAX_VERSION_STRING_LENGTH];
        u_getVersion(icu_version);
        u_versionToString(icu_version, icu_text);
        icu_pair p = open_icu();
        UErrorCode err = U_ZERO_ERROR;
        std::printf("Machine: %s, %ld CPUs%s. glibc %s; ICU %s (\"%s\" opens %s).\n"
                    "Module: %s\nReference (no fast path): %s\n"
                    "Output buffer per call: %zu bytes. %zu BMP characters above U+007F are "
                    "mapped by all three converters.\n\n",
                    cpu_model().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                    __builtin_cpu_supports("avx2") ? ", AVX2" : "", gnu_get_libc_version(),
                    icu_text, icu_target_name, ucnv_getName(p.to, &err), opt.module.c_str(),
                    mods.has_reference ? opt.reference.c_str() : "none", opt.out_buffer,
                    mapped.size());
        close_icu(p);

        if (!check_inputs(inputs, mods, opt.out_buffer, probe)) {
            std::printf("A converter failed on an input: not benchmarking a broken run.\n");
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icv_bench: %s\n", e.what());
        return 1;
    }
    std::printf("\n");
    std::fflush(stdout);

    register_benchmarks(inputs, mods, opt.out_buffer);
#ifdef ICV_BENCH_LOOKUPS
    register_lookup_benchmarks(inputs);
#endif
    summary_reporter reporter(isatty(STDOUT_FILENO) ? summary_reporter::OO_ColorTabular
                                                    : summary_reporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter, inputs);
    benchmark::Shutdown();
    return 0;
}
