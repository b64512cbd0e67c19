// The end of a benchmark run: Google Benchmark's usual table while it runs, then
// per direction and input the best run of each converter, our throughput as a
// ratio to each peer's, Java's time where it was measured, and the goal against
// ICU each row aims at.
#ifndef ICV_BENCH_BENCH_SUMMARY_H
#define ICV_BENCH_BENCH_SUMMARY_H

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "directions.h"

// Benchmark names: <direction label>/<input>/<converter>.
std::string benchmark_name(const direction &d, const std::string &input, converter c);

// Prints the usual table and keeps the best time of each benchmark.
struct summary_reporter : benchmark::ConsoleReporter {
    explicit summary_reporter(OutputOptions o) : ConsoleReporter(o) {}

    struct best {
        double cpu_ns_per_iter = 0;
        double allocs = 0;        // the most seen in any run
        double ns_per_lookup = 0; // table search benchmarks only
    };
    std::map<std::string, best> results;

    void ReportRuns(const std::vector<Run> &runs) override;
};

// Java's ns per character, by "<direction label>/<input>".
using java_times = std::map<std::string, double>;
std::string java_key(const direction &d, const std::string &input);

void print_summary(const summary_reporter &rep, const std::vector<direction_run> &runs,
                   const input_texts &inputs, const java_times &java);

#endif
