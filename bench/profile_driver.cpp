// icv_profile_driver: converts one input once through the module's entry points,
// for callgrind. Only profiled_conversion (the calls between open and close) is
// meant to be collected: scripts/bench-profile.sh passes --toggle-collect=profiled_conversion.
//
//   icv_profile_driver [real_text|zipf_cjk|ascii|random_mapped] [chars] [out_buffer]
//
// The module comes from this build, or from $ICV_BENCH_MODULE.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "converters.h"
#include "corpus.h"
#include "module_loader.h"

extern "C" __attribute__((noinline)) conversion_result
profiled_conversion(const loaded_module *m, void *cd, const std::vector<uint8_t> *in,
                    std::vector<char> *buffer)
{
    return drive_iconv_style(m->iconv, cd, *in, *buffer, nullptr);
}

int main(int argc, char **argv)
{
    const std::string kind = argc > 1 ? argv[1] : "real_text";
    const size_t chars = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
    const size_t out_size = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 32768;
    try {
        const loaded_module m = load_module(default_module_path());
        // The synthetic kinds need a length; the real text defaults to all of it.
        const corpus in =
            make_corpus(kind, m, chars != 0 || kind == "real_text" ? chars : 1u << 19, 1);
        if (in.chars() == 0) {
            std::fprintf(stderr, "icv_profile_driver: input %s is empty\n", kind.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = encode_unicode(text_form::ucs2be, in.text);
        std::vector<char> buffer(out_size);
        void *cd = m.open();
        const conversion_result r = profiled_conversion(&m, cd, &bytes, &buffer);
        m.close(cd);
        if (!r.ok) {
            std::fprintf(stderr, "icv_profile_driver: %s\n", r.error.c_str());
            return 1;
        }
        std::printf("input=%s chars=%zu bytes_in=%zu bytes_out=%zu non_identical=%zu\n%s\n",
                    in.name.c_str(), in.chars(), bytes.size(), r.bytes_out, r.non_identical,
                    in.description.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icv_profile_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
