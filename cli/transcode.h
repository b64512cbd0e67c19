// Streaming one input through an open conversion into the output.
#ifndef ICVCONV_TRANSCODE_H
#define ICVCONV_TRANSCODE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "icv/host.hpp"
#include "output_sink.h"

namespace icvconv
{

// A handle of the same conversion beside the main one, opened on demand.
using open_side_handle = std::function<std::unique_ptr<icv::host::converter>(unsigned flags)>;

// How the loop drives the conversion.
struct transcode_policy {
    std::string from; // the source encoding, for character boundaries
    // An upper bound of the output bytes per input byte, which sizes each
    // call's input so that calls end on input rather than on E2BIG.
    std::size_t expansion = 24;
    unsigned restore_flags = 0; // the hex restore flags of the main handle
    bool count_illegal = false; // count the illegal sequences that the handle passes
    bool show_progress = false;
    open_side_handle open_side;
};

struct transcode_result {
    enum outcome {
        done,       // all input converted
        stopped,    // stopped at a character it could not convert, at `offset`
        incomplete, // the input ends inside a character
        read_failed,
        write_failed,
        convert_failed, // the module reported something else (`error`)
    } status = done;
    int error = 0;              // errno for the failures
    std::uint64_t offset = 0;   // byte offset of what stopped the conversion
    std::string stop_bytes;     // the input from there on, some bytes of it
    std::uint64_t bytes_in = 0; // input bytes read
    std::uint64_t bytes_out = 0;
    std::uint64_t replaced = 0; // characters not converted identically
    std::uint64_t illegal = 0;  // illegal sequences passed (with count_illegal)
};

// Converts everything readable from `fd` and ends the input, also when the
// conversion stops early, so that what the handle held is written. Reads
// from a pipe or a terminal are converted and written as they arrive.
transcode_result transcode(icv::host::converter &conv, int fd, output_sink &out,
                           const std::string &name, const transcode_policy &policy);

} // namespace icvconv

#endif
