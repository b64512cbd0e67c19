// icv_bench: each of our modules against glibc's iconv(3) and ICU converting between
// the same two forms, on the same texts, in one run. Prints Google Benchmark's table,
// then a summary of throughput and of our throughput as a ratio to each peer's.
//
// Unless told otherwise, Google Benchmark repeats each benchmark 5 times, for at least
// 0.2 s each, in random interleaved order (the machines are noisy; interleaving spreads
// the noise over all converters alike) and the summary takes the best run of each.
//
// Own flags (the rest go to Google Benchmark):
//   --icv_module=PATH      the UCS-2BE module to load (default: this build's, or $ICV_BENCH_MODULE)
//   --icv_reference=PATH   the same module without its fast path, measured beside it
//                          (default: this build's, or $ICV_BENCH_REFERENCE_MODULE; "" for none)
//   --icv_module_dir=DIR   the folder of the other modules, FROM%TO.so (default: this
//                          build's, or $ICV_BENCH_MODULE_DIR)
//   --icv_out_buffer=N     output buffer of each conversion call, bytes (default 32768)
//   --icv_chars=N          length of the synthetic inputs (default: that of the real text)
//   --icv_max_real_chars=N cut the real text to N characters (default: all of it)
//   --icv_seed=N           seed of the synthetic inputs
//   --icv_java=0           leave Java out (by default it is measured after the
//                          benchmarks when java and javac are on PATH)
#include <gnu/libc-version.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_summary.h"
#include "char_probe.h"
#include "converters.h"
#include "corpus.h"
#include "directions.h"
#include "java_peer.h"
#include "module_loader.h"
#include "output_checks.h"
#include "lookup_bench.h"
#include "transcode_bench.h"

namespace
{

struct options {
    std::string module = default_module_path();
    std::string reference = default_reference_module_path();
    std::string module_dir = default_module_dir();
    size_t out_buffer = 32768; // what iconv(1) uses for its output
    size_t chars = 0;
    size_t max_real_chars = 0;
    uint64_t seed = 20080808;
    bool java = true;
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
        else if (take_flag(argv[i], "--icv_module_dir", v))
            o.module_dir = v;
        else if (take_flag(argv[i], "--icv_out_buffer", v))
            o.out_buffer = std::stoull(v);
        else if (take_flag(argv[i], "--icv_chars", v))
            o.chars = std::stoull(v);
        else if (take_flag(argv[i], "--icv_max_real_chars", v))
            o.max_real_chars = std::stoull(v);
        else if (take_flag(argv[i], "--icv_seed", v))
            o.seed = std::stoull(v);
        else if (take_flag(argv[i], "--icv_java", v))
            o.java = v != "0";
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return o;
}

// The CPU as /proc/cpuinfo names it, with its family and model numbers (the name
// alone can be as short as "AMD EPYC" on a virtual machine).
std::string cpu_model()
{
    std::ifstream f("/proc/cpuinfo");
    std::string name = "unknown CPU", family, model;
    // The first processor's lines, up to the blank line that ends them.
    for (std::string line; std::getline(f, line) && !line.empty();) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = line.substr(std::min(colon + 2, line.size()));
        if (key == "model name")
            name = value;
        else if (key == "cpu family")
            family = value;
        else if (key == "model")
            model = value;
    }
    if (!family.empty())
        name += " (family " + family + ", model " + model + ")";
    return name;
}

std::string today()
{
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    return date;
}

// Loads the module of each direction and sets up its converters. Directions whose
// module is missing are left out, with a note.
std::vector<direction_run> set_up_directions(const options &opt, const loaded_module &ucs2be)
{
    std::vector<direction_run> runs;
    for (const direction &d : measured_directions()) {
        direction_run run;
        run.d = &d;
        const bool first = d.from == text_form::ucs2be && d.to == text_form::big5;
        const std::string path = first ? opt.module : opt.module_dir + "/" + d.module_file();
        if (!first && access(path.c_str(), R_OK) != 0) {
            std::printf("No module %s: %s not measured.\n", path.c_str(), d.title().c_str());
            continue;
        }
        run.ours = first ? ucs2be : load_module(path);
        if (first && !opt.reference.empty() && access(opt.reference.c_str(), R_OK) == 0)
            run.reference = load_module(opt.reference);
        runs.push_back(run);
    }
    // The setups point into the runs: made once the vector no longer moves.
    for (direction_run &run : runs) {
        run.converters.push_back({converter::ours, &run.ours, run.d->from, run.d->to});
        if (run.reference.dl_handle != nullptr)
            run.converters.push_back({converter::ours_ref, &run.reference, run.d->from, run.d->to});
        run.converters.push_back({converter::glibc, nullptr, run.d->from, run.d->to});
        run.converters.push_back({converter::icu, nullptr, run.d->from, run.d->to});
    }
    return runs;
}

// Writes each text in every form a direction reads; Big5 as our UCS-2BE module encodes
// the text (the checks compare it with glibc's and ICU's).
void write_inputs(input_texts &inputs, const std::vector<direction_run> &runs,
                  const loaded_module &ucs2be)
{
    for (const direction_run &run : runs)
        for (const std::string &name : run.d->inputs)
            if (const corpus *text = inputs.find(name);
                text != nullptr && !inputs.bytes.count({name, run.d->from}))
                inputs.bytes[{name, run.d->from}] = text_in_form(run.d->from, text->text, ucs2be);
}

// Counters: input bytes per second, time per character, and heap allocations made
// between open and close (those two not counted), per conversion.
void set_counters(benchmark::State &state, size_t bytes_in, size_t chars, size_t allocs)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["input"] = benchmark::Counter(n * bytes_in, benchmark::Counter::kIsRate);
    state.counters["per_char"] =
        benchmark::Counter(n * chars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = n > 0 ? static_cast<double>(allocs) / n : 0;
}

// Each iteration is what an application does for one document: open, convert, close.
void bm_convert(benchmark::State &state, const converter_setup *setup,
                const std::vector<uint8_t> *in, size_t chars, size_t out_size)
{
    std::vector<char> buffer(out_size);
    const size_t allocs_before = allocs_counted();
    for (auto _ : state) {
        open_converter c = open_conversion(*setup);
        alloc_counting(true);
        conversion_result r = run_conversion(c, *in, buffer, nullptr);
        alloc_counting(false);
        close_conversion(c);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
    }
    set_counters(state, in->size(), chars, allocs_counted() - allocs_before);
}

void register_benchmarks(const std::vector<direction_run> &runs, const input_texts &inputs,
                         size_t out_size)
{
    for (const direction_run &run : runs)
        for (const std::string &name : run.d->inputs) {
            const corpus *text = inputs.find(name);
            if (text == nullptr)
                continue;
            for (const converter_setup &s : run.converters)
                benchmark::RegisterBenchmark(benchmark_name(*run.d, name, s.kind).c_str(),
                                             bm_convert, &s, &inputs.in(name, run.d->from),
                                             text->chars(), out_size)
                    ->Unit(benchmark::kMillisecond);
        }
}

// argv with our defaults for Google Benchmark's flags that the caller did not give.
std::vector<char *> with_default_flags(int argc, char **argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char min_time[] = "--benchmark_min_time=0.2";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    for (char *flag : {repetitions, min_time, interleaving}) {
        const std::string name(flag, std::strchr(flag, '=') - flag);
        if (std::none_of(args.begin(), args.end(), [&](const char *a) {
                return std::strncmp(a, name.c_str(), name.size()) == 0;
            }))
            args.push_back(flag);
    }
    args.push_back(nullptr);
    return args;
}

void print_machine(const options &opt, const std::vector<direction_run> &runs, size_t mapped_chars)
{
    UVersionInfo icu_version;
    char icu_text[U_MAX_VERSION_STRING_LENGTH];
    u_getVersion(icu_version);
    u_versionToString(icu_version, icu_text);
    icu_pair p = open_icu(text_form::ucs2be, text_form::big5);
    UErrorCode err = U_ZERO_ERROR;
    std::printf(
        "Machine: %s, %ld CPUs%s%s; %s. glibc %s; ICU %s (\"%s\" opens %s).\n", cpu_model().c_str(),
        sysconf(_SC_NPROCESSORS_ONLN), __builtin_cpu_supports("avx2") ? ", AVX2" : "",
        __builtin_cpu_supports("avx512f") ? ", AVX-512" : "", today().c_str(),
        gnu_get_libc_version(), icu_text, names_of(text_form::big5).icu, ucnv_getName(p.to, &err));
    close_icu(p);
    std::printf("Modules: %s and the others in %s\nReference (no fast path): %s\n"
                "Output buffer per call: %zu bytes. %zu BMP characters above U+007F are "
                "mapped by all three converters.\nDirections:",
                opt.module.c_str(), opt.module_dir.c_str(),
                opt.reference.empty() ? "none" : opt.reference.c_str(), opt.out_buffer,
                mapped_chars);
    for (const direction_run &run : runs)
        std::printf(" %s;", run.d->title().c_str());
    std::printf("\n\n");
}

// Java's time per character on every input of every direction, one process each.
java_times measure_java(const std::vector<direction_run> &runs, const input_texts &inputs)
{
    java_times times;
    const java_peer java;
    std::printf("\nJava: %s.\n", java.description().c_str());
    std::fflush(stdout);
    if (!java.available())
        return times;
    for (const direction_run &run : runs)
        for (const std::string &name : run.d->inputs)
            if (inputs.find(name) != nullptr)
                if (const double ns =
                        java.ns_per_char(run.d->from, run.d->to, inputs.in(name, run.d->from));
                    ns > 0)
                    times[java_key(*run.d, name)] = ns;
    return times;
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

    input_texts inputs;
    std::vector<direction_run> runs;
    try {
        const loaded_module ucs2be = load_module(opt.module);
        char_prober probe(ucs2be);
        const catalogue_texts texts = read_catalogues(default_catalogue_folders());
        corpus real = make_real_text(texts, probe, opt.max_real_chars);
        const size_t n = opt.chars ? opt.chars : real.chars() ? real.chars() : size_t(1) << 19;
        const std::vector<char16_t> mapped = mapped_bmp_chars(probe);
        if (real.chars() != 0)
            inputs.corpora.push_back(std::move(real));
        else
            std::printf("No zh_TW/zh_HK catalogues found: no real-text input, zipf_cjk stands "
                        "in for it.\n");
        inputs.corpora.push_back(make_zipf_cjk(mapped, n, opt.seed));
        inputs.corpora.push_back(make_ascii(texts, n, opt.seed));
        inputs.corpora.push_back(make_random_mapped(mapped, n, opt.seed));

        runs = set_up_directions(opt, ucs2be);
        write_inputs(inputs, runs, ucs2be);
        print_machine(opt, runs, mapped.size());
        std::printf("Inputs:\n");
        for (const corpus &c : inputs.corpora)
            std::printf("  %s: %s\n", c.name.c_str(), c.description.c_str());
        if (!check_outputs(runs, inputs, opt.out_buffer, probe)) {
            std::printf("A converter failed on an input: not benchmarking a broken run.\n");
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icv_bench: %s\n", e.what());
        return 1;
    }
    std::printf("\n");
    std::fflush(stdout);

    register_benchmarks(runs, inputs, opt.out_buffer);
    register_lookup_benchmarks(inputs.corpora);
    register_transcode_benchmarks(inputs.corpora);
    summary_reporter reporter(isatty(STDOUT_FILENO) ? summary_reporter::OO_ColorTabular
                                                    : summary_reporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const java_times java = opt.java ? measure_java(runs, inputs) : java_times{};
    print_summary(reporter, runs, inputs, java);
    benchmark::Shutdown();
    return 0;
}
