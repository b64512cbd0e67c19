// The UTF-8 transcoders alone (pairs/utf8_transcode.h), each form the CPU
// has, on the inputs' text as UTF-8 and as code points: the first pass of
// the fast paths from UTF-8 and the last of those to UTF-8.
#ifndef ICV_BENCH_TRANSCODE_BENCH_H
#define ICV_BENCH_TRANSCODE_BENCH_H

#include <vector>

#include "corpus.h"

// Registers Transcode/utf8_to_code_points/<form>/<input> and
// Transcode/code_points_to_utf8/<form>/<input> for each input.
void register_transcode_benchmarks(const std::vector<corpus> &inputs);

#endif
