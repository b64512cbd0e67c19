// Reads GNU gettext message catalogues (.mo files): the text the real-text
// benchmark input is made of, taken from the machine at run time.
#ifndef ICV_BENCH_MO_CATALOG_H
#define ICV_BENCH_MO_CATALOG_H

#include <cstddef>
#include <string>
#include <vector>

struct catalogue_texts {
    std::vector<std::u32string> translations; // msgstr strings (each plural form apart)
    std::vector<std::string> originals;       // msgid strings, bytes as stored
    size_t files_read = 0;
    size_t files_skipped = 0; // not a catalogue, or not in UTF-8
};

// Every *.mo file directly inside each folder, in name order; missing folders are skipped.
// Translations that are not valid UTF-8 are left out.
catalogue_texts read_catalogues(const std::vector<std::string> &folders);

#endif
