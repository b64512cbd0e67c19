// The byte forms a benchmark input is given in: the Unicode encoding forms our
// modules read and write, and Big5-HKSCS. Each knows its name in our module file
// names, in glibc's iconv and in ICU.
#ifndef ICV_BENCH_TEXT_FORMS_H
#define ICV_BENCH_TEXT_FORMS_H

#include <cstdint>
#include <string>
#include <vector>

enum class text_form { ucs2be, utf8, utf16be, utf16le, utf32be, utf32le, big5 };

struct form_names {
    const char *module; // as in our module file names, e.g. "UTF-8" in UTF-8%BIG5-HKSCS2008.so
    const char *glibc;  // for iconv_open
    const char *icu;    // for ucnv_open
    const char *label;  // short, for benchmark names
};
const form_names &names_of(text_form f);

// Parses a module name ("UTF-8", "BIG5-HKSCS2008", ...); false when unknown.
bool form_from_module_name(const std::string &name, text_form &f);

// The code points in a Unicode form, without a byte-order mark. UCS-2BE takes BMP
// code points only; Big5 is not a Unicode form: both throw std::invalid_argument.
std::vector<uint8_t> encode_unicode(text_form f, const std::u32string &text);

#endif
