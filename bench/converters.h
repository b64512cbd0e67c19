// The converters under comparison, each driven over a whole input the way an
// application drives iconv(3): one call with all the input, repeated while the
// output buffer fills up, then the end-of-input call.
#ifndef ICV_BENCH_CONVERTERS_H
#define ICV_BENCH_CONVERTERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "module_loader.h"
#include "text_forms.h"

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

// glibc's iconv(3) between two forms, as a handle for drive_iconv_style.
void *open_glibc(text_form from, text_form to); // throws std::runtime_error
void close_glibc(void *cd);
iconv_style_fn glibc_iconv();

// ICU: ucnv_convertEx between two converters with a pivot of ICU's own size.
struct icu_pair {
    UConverter *from = nullptr;
    UConverter *to = nullptr;
};
icu_pair open_icu(text_form from, text_form to); // throws std::runtime_error
void close_icu(icu_pair pair);
conversion_result drive_icu(icu_pair pair, const std::vector<uint8_t> &in,
                            std::vector<char> &out_buffer, std::vector<uint8_t> *keep);

// One of the converters, set up for one direction.
enum class converter { ours, ours_ref, glibc, icu };
const char *converter_name(converter c);

struct converter_setup {
    converter kind = converter::ours;
    const loaded_module *module = nullptr; // ours and ours_ref
    text_form from = text_form::ucs2be, to = text_form::big5;
};

// An open handle of any of them.
struct open_converter {
    const converter_setup *setup = nullptr;
    void *cd = nullptr; // ours, glibc
    icu_pair icu;
};
open_converter open_conversion(const converter_setup &s); // throws std::runtime_error
conversion_result run_conversion(open_converter &c, const std::vector<uint8_t> &in,
                                 std::vector<char> &out_buffer, std::vector<uint8_t> *keep);
void close_conversion(open_converter &c);

// Open, convert the whole input, close.
conversion_result convert_whole(const converter_setup &s, const std::vector<uint8_t> &in,
                                size_t out_buffer, std::vector<uint8_t> *keep);

// The text in any form: the Unicode forms as encode_unicode writes them, Big5 as our
// UCS-2BE module `ucs2be` encodes it. Throws std::runtime_error when that fails or
// writes a replacement.
std::vector<uint8_t> text_in_form(text_form f, const std::u32string &text,
                                  const loaded_module &ucs2be);

#endif
