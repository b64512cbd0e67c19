// The three converters under comparison, each driven over a whole input the
// way an application drives iconv(3): one call with all the input, repeated
// while the output buffer fills up, then the end-of-input call.
#ifndef ICV_BENCH_CONVERTERS_H
#define ICV_BENCH_CONVERTERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "module_loader.h"

struct conversion_result {
    bool ok = false;
    std::string error; // why it stopped, when !ok
    size_t bytes_out = 0;
    size_t non_identical = 0; // the iconv-style result: characters written as replacements
};

// Converts `in` through an open iconv-style handle (our module's or glibc's), reusing
// `out_buffer` for every chunk; when `keep` is set the output is appended to it.
conversion_result drive_iconv_style(iconv_style_fn fn, void *cd, const std::vector<uint8_t> &in,
                                    std::vector<char> &out_buffer, std::vector<uint8_t> *keep);

// glibc's iconv(3) for UCS-2BE to BIG5-HKSCS, as a handle for drive_iconv_style.
void *open_glibc();
void close_glibc(void *cd);
iconv_style_fn glibc_iconv();

// ICU: UTF-16BE to "big5-hkscs" through ucnv_convertEx with a pivot of ICU's own size.
struct icu_pair {
    UConverter *from = nullptr;
    UConverter *to = nullptr;
};
icu_pair open_icu(); // throws std::runtime_error when ICU cannot open either side
void close_icu(icu_pair pair);
conversion_result drive_icu(icu_pair pair, const std::vector<uint8_t> &in,
                            std::vector<char> &out_buffer, std::vector<uint8_t> *keep);

inline constexpr const char *icu_target_name = "big5-hkscs";

#endif
