// What the benchmark measures: each direction is one of our modules, run against
// glibc and ICU converting between the same two forms, on the same texts.
#ifndef ICV_BENCH_DIRECTIONS_H
#define ICV_BENCH_DIRECTIONS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "converters.h"
#include "corpus.h"
#include "module_loader.h"
#include "text_forms.h"

struct direction {
    text_form from, to;
    std::vector<std::string> inputs; // names of the corpora measured this way
    std::string label() const;       // "UTF-8_to_Big5": benchmark names
    std::string title() const;       // "UTF-8 -> Big5": the summary
    std::string module_file() const; // "UTF-8%BIG5-HKSCS2008.so"
};

// Every direction measured, UCS-2BE -> Big5 first.
const std::vector<direction> &measured_directions();

// A direction with its module loaded and its converters set up: ours first, then the
// module without its fast path when there is one, then glibc and ICU.
struct direction_run {
    const direction *d = nullptr;
    loaded_module ours, reference;
    std::vector<converter_setup> converters;
    const converter_setup *find(converter c) const;
};

// The corpora, each in every form a direction reads.
struct input_texts {
    std::vector<corpus> corpora;
    std::map<std::pair<std::string, text_form>, std::vector<uint8_t>> bytes;
    const corpus *find(const std::string &name) const; // nullptr when not made
    const std::vector<uint8_t> &in(const std::string &name, text_form f) const;
};

#endif
