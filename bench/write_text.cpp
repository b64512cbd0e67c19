// icv_bench_text: writes one of the benchmark's texts to standard output in a
// given form, for the command-line comparison (scripts/bench-tools.sh).
//
//   icv_bench_text FORM [real_text|zipf_cjk|ascii|random_mapped] [chars]
//     FORM: UCS-2BE, UTF-8, UTF-16BE, UTF-16LE, UTF-32BE, UTF-32LE or BIG5-HKSCS2008
//           (Big5 as this build's UCS-2BE module encodes the text)
//
// The UCS-2BE module comes from this build, or from $ICV_BENCH_MODULE.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "converters.h"
#include "corpus.h"
#include "module_loader.h"
#include "text_forms.h"

int main(int argc, char **argv)
{
    text_form form;
    if (argc < 2 || !form_from_module_name(argv[1], form)) {
        std::fprintf(stderr, "usage: icv_bench_text FORM [real_text|zipf_cjk|ascii|random_mapped] "
                             "[chars]\n");
        return 2;
    }
    const std::string kind = argc > 2 ? argv[2] : "real_text";
    const size_t chars = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    try {
        const loaded_module m = load_module(default_module_path());
        // The synthetic kinds need a length; the real text defaults to all of it.
        const corpus text =
            make_corpus(kind, m, chars != 0 || kind == "real_text" ? chars : 1u << 19, 1);
        const std::vector<uint8_t> bytes = text_in_form(form, text.text, m);
        if (text.chars() == 0 ||
            std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "icv_bench_text: %s\n",
                         text.chars() == 0 ? "the text is empty" : "write error");
            return 1;
        }
        std::fprintf(stderr, "%s\n", text.description.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icv_bench_text: %s\n", e.what());
        return 1;
    }
    return 0;
}
