// Before any timing: every converter converts each input of each direction once,
// and its output is compared with ours, so that no benchmark measures a broken
// run and every difference of mapping is reported.
#ifndef ICV_BENCH_OUTPUT_CHECKS_H
#define ICV_BENCH_OUTPUT_CHECKS_H

#include <cstddef>
#include <vector>

#include "char_probe.h"
#include "directions.h"

// Prints the checks; false when a converter failed or wrote replacements.
bool check_outputs(const std::vector<direction_run> &runs, const input_texts &inputs,
                   size_t out_buffer, char_prober &probe);

#endif
