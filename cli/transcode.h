// Streaming one input through an open conversion into the output.
#ifndef ICVCONV_TRANSCODE_H
#define ICVCONV_TRANSCODE_H

#include <cstdint>
#include <string>

#include "icv/host.hpp"
#include "output_sink.h"

namespace icvconv
{

struct transcode_result {
    enum outcome {
        done,       // all input converted
        illegal,    // stopped at an illegal sequence at `offset`
        incomplete, // the input ends inside a character
        read_failed,
        write_failed,
        convert_failed, // the module reported something else (`error`)
    } status = done;
    int error = 0;              // errno for the failures
    std::uint64_t offset = 0;   // byte offset of the illegal sequence
    std::uint64_t bytes_in = 0; // input bytes read
    std::uint64_t bytes_out = 0;
    std::uint64_t replaced = 0; // sum of the successful calls' counts
};

// Converts everything readable from `fd` and ends the input, also when the
// conversion stops early, so that what the handle held is written.
// `show_progress` and `name` feed the progress line.
transcode_result transcode(icv::host::converter &conv, int fd, output_sink &out,
                           const std::string &name, bool show_progress);

} // namespace icvconv

#endif
