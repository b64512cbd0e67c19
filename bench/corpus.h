// The benchmark inputs: texts of code points holding only characters that all three
// converters map, so that every converter runs through the whole input. The
// benchmark writes each text in the form a direction reads (text_forms.h).
#ifndef ICV_BENCH_CORPUS_H
#define ICV_BENCH_CORPUS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "char_probe.h"
#include "mo_catalog.h"

struct corpus {
    std::string name;        // short, used in benchmark names
    std::string description; // how it was made, for the report
    std::u32string text;     // BMP code points only: the UCS-2BE module reads them all
    size_t chars() const { return text.size(); }
};

// The Traditional Chinese catalogues that Debian packages install.
std::vector<std::string> default_catalogue_folders();

// The translations, joined by newlines, without the characters that one of the three
// converters does not map (counted in the description). Empty when there is no text.
corpus make_real_text(const catalogue_texts &texts, char_prober &probe, size_t max_chars);

// Every BMP character from U+0080 up that all three converters map, ascending.
std::vector<char16_t> mapped_bmp_chars(char_prober &probe);

// CJK unified ideographs (U+4E00-U+9FFF) drawn with Zipf's law (exponent 1) over a
// seeded shuffle of the mapped ones: a stand-in for real text when none is installed.
corpus make_zipf_cjk(const std::vector<char16_t> &mapped, size_t chars, uint64_t seed);

// The catalogues' English originals cut to ASCII (or made-up words without them).
corpus make_ascii(const catalogue_texts &texts, size_t chars, uint64_t seed);

// Mapped characters drawn uniformly: no locality at all, the table search's worst case.
corpus make_random_mapped(const std::vector<char16_t> &mapped, size_t chars, uint64_t seed);

// Corpus name -> corpus for the names above ("real_text", "zipf_cjk", "ascii",
// "random_mapped"); for tools that need one kind.
corpus make_corpus(const std::string &name, const loaded_module &module, size_t chars,
                   uint64_t seed);

#endif
