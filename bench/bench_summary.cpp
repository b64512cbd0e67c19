/*
 * Collects benchmark results while they run and prints the comparison table afterwards. The
 * reporter reduces the repetitions of each benchmark to one record, keyed by benchmark name. Once
 * the benchmarks have finished, the summary rebuilds the same names from direction, input and
 * converter to look the records up, so both sides must agree on the spelling. Java's times come in
 * separately, per character, and are scaled up to the whole input. A result that is absent becomes
 * a dash or drops its row.
 */
#include "bench_summary.h"

#include <algorithm>
#include <cstdio>

// Serves both registration and the summary's lookup; a name built any other way would not be found
// and its column would show a dash.
std::string benchmark_name(const direction &d, const std::string &input, converter c)
{
    return d.label() + "/" + input + "/" + converter_name(c);
}

std::string java_key(const direction &d, const std::string &input)
{
    return d.label() + "/" + input;
}

// Repetitions share one name, so they all land in the same record, where 0 means no time yet.
void summary_reporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregates such as mean and median would distort the minimum, failed runs have no valid
        // time, and zero iterations would divide by zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        // The accumulated time is in seconds over all iterations: 0.2 s over 100 iterations gives
        // 2,000,000 ns each.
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
    // The base class prints the usual table, so it gets every run, including those skipped above.
    ConsoleReporter::ReportRuns(runs);
}

namespace
{

// Header and rows both walk this array, which keeps their columns aligned.
constexpr converter columns[] = {converter::ours, converter::ours_ref, converter::glibc,
                                 converter::icu};

// Our speed against ICU that a direction aims at on an input; 0 for none. The
// goals are set on real text (UTF-8 -> Big5 has one on Zipf CJK too) and on
// ASCII; the other inputs are stresses of the tables, with no goal.
double goal_vs_icu(const direction &d, const std::string &input)
{
    // Tested first, so the ASCII goal holds for every direction.
    if (input == "ascii")
        return 10;
    if (d.to == text_form::big5 && d.from == text_form::utf8)
        return input == "real_text" ? 2.5 : input == "zipf_cjk" ? 2 : 0;
    if (input != "real_text")
        return 0;
    // UTF-8 to Big5 has already returned, so 5 is left for the UTF-16 and UTF-32 sources.
    if (d.to == text_form::big5)
        return d.from == text_form::ucs2be ? 1.0 : 5;
    return d.to == text_form::utf8 ? 3.5 : 4.5;
}

void print_row(const summary_reporter &rep, const direction &d, const corpus &text, size_t bytes_in,
               const java_times &java)
{
    std::map<converter, double> ns;
    // Stays negative when ours has no result, since 0 is a genuine count.
    double allocs = -1;
    for (converter c : columns) {
        auto it = rep.results.find(benchmark_name(d, text.name, c));
        if (it == rep.results.end())
            continue;
        ns[c] = it->second.cpu_ns_per_iter;
        if (c == converter::ours)
            allocs = it->second.allocs;
    }
    if (ns.empty())
        return;
    std::printf("%-18s %-14s %8zu |", d.title().c_str(), text.name.c_str(), text.chars());
    // Bytes per ns times 1000 is MB/s: 2,000,000 bytes in 1,000,000 ns is 2000.0.
    for (converter c : columns) {
        if (ns.count(c))
            std::printf(" %13.1f %7.2f |", bytes_in / ns[c] * 1e3, ns[c] / text.chars());
        else
            std::printf(" %13s %7s |", "-", "-");
    }
    const auto j = java.find(java_key(d, text.name));
    const double java_ns = j != java.end() ? j->second * text.chars() : 0;
    if (java_ns > 0)
        std::printf(" %13.1f %7.2f |", bytes_in / java_ns * 1e3, j->second);
    else
        std::printf(" %13s %7s |", "-", "-");
    // Both times cover the same input, so peer time over our time equals our throughput over the
    // peer's: 300 ns against our 100 ns gives 3.00.
    auto ratio = [&](converter peer, int width) {
        if (ns.count(converter::ours) && ns.count(peer))
            std::printf(" %*.2f", width, ns[peer] / ns[converter::ours]);
        else
            std::printf(" %*s", width, "-");
    };
    ratio(converter::glibc, 10);
    ratio(converter::icu, 8);
    ratio(converter::ours_ref, 8);
    if (ns.count(converter::ours) && java_ns > 0)
        std::printf(" %9.2f", java_ns / ns[converter::ours]);
    else
        std::printf(" %9s", "-");
    // The unrounded ratio is compared, so 2.496 against a goal of 2.5 prints as 2.50 above yet
    // counts as MISSED.
    const double goal = goal_vs_icu(d, text.name);
    if (goal == 0 || !ns.count(converter::ours) || !ns.count(converter::icu))
        std::printf(" | %-16s", "-");
    else
        std::printf(" | >= %-4g %-8s", goal,
                    ns[converter::icu] / ns[converter::ours] >= goal ? "met" : "MISSED");
    if (allocs >= 0)
        std::printf(" | %.0f\n", allocs);
    else
        std::printf(" | -\n");
}

void print_lookups(const summary_reporter &rep, const input_texts &inputs)
{
    bool header = false;
    for (const corpus &in : inputs.corpora) {
        auto lockstep = rep.results.find("lookup_" + in.name + "/lockstep");
        auto plain = rep.results.find("lookup_" + in.name + "/plain");
        // A row needs both variants; the header waits for the first such row, so nothing prints
        // when there is none.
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

} // namespace

void print_summary(const summary_reporter &rep, const std::vector<direction_run> &runs,
                   const input_texts &inputs, const java_times &java)
{
    std::printf("\nSummary: best run of each, CPU time (Java: wall clock in a process of its "
                "own, after the benchmarks);\nMB/s = 10^6 bytes of input (in the form the "
                "direction reads) per second; ratios = our throughput / the other's\n(above 1: "
                "ours is faster); goal = ours/ICU aimed at; allocs = ours, per conversion.\n");
    std::printf("%-18s %-14s %8s |", "direction", "input", "chars");
    for (converter c : columns)
        std::printf(" %8s MB/s ns/char |", converter_name(c));
    std::printf(" %8s MB/s ns/char |", "Java");
    std::printf(" %10s %8s %8s %9s | %-16s | %s\n", "ours/glibc", "ours/ICU", "ours/ref",
                "ours/Java", "goal vs ICU", "allocs");
    // The input's bytes are requested only after its corpus is found, because in() throws for a
    // text that was never written.
    for (const direction_run &run : runs)
        for (const std::string &name : run.d->inputs)
            if (const corpus *text = inputs.find(name))
                print_row(rep, *run.d, *text, inputs.in(name, run.d->from).size(), java);
    print_lookups(rep, inputs);
}
