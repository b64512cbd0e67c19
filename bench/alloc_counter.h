// Counts heap allocations made while counting is switched on. The executable
// defines malloc and its kin, so the calls of the dlopen'ed module bind here.
#ifndef ICV_BENCH_ALLOC_COUNTER_H
#define ICV_BENCH_ALLOC_COUNTER_H

#include <cstddef>

void alloc_counting(bool on);
size_t allocs_counted(); // since the start of the process, while counting was on
bool allocs_countable(); // false in sanitizer builds, which count nothing

#endif
