// The table search alone, outside the module: the lockstep search the fast path
// uses (AVX2 gathers where the CPU has them) and the plain one-key search, on
// the keys of each input. Callgrind counts a gather as one instruction, so this
// is where the cost of the search on the machine at hand shows.
#ifndef ICV_BENCH_LOOKUP_BENCH_H
#define ICV_BENCH_LOOKUP_BENCH_H

#include <vector>

#include "corpus.h"

// Registers lookup_<input>/lockstep and lookup_<input>/plain for each input.
void register_lookup_benchmarks(const std::vector<corpus> &inputs);

#endif
