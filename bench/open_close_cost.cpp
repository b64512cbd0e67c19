// What opening a conversion costs: the mean time of one open, a short
// conversion and a close, through glibc's iconv(3) with the gconv adapter
// (GCONV_PATH at the build's gconv folder), through glibc's own BIG5-HKSCS
// for comparison, and through libicvhost's icvh_open. Programs that open a
// descriptor per string pay this each time.
//
// Usage: icv_open_close_cost [cycles]   (GCONV_PATH is set by the program)
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>

#include "icv/host.h"

#ifndef ICV_GCONV_DIR
#error "ICV_GCONV_DIR must be defined by the build"
#endif

namespace
{

// "A" and U+00EA U+0304 in UCS-2BE: a plain letter and a composed pair.
constexpr char sample[] = {0x00, 0x41, 0x00, static_cast<char>(0xEA), 0x03, 0x04};

template <typename Open, typename Convert, typename Close>
void measure(const char *what, long cycles, Open open, Convert convert, Close close)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < cycles; i++) {
        auto cd = open();
        if (!cd) {
            fprintf(stderr, "%s: cannot open\n", what);
            exit(1);
        }
        convert(cd);
        close(cd);
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    printf("%-44s %9.2f us per cycle\n", what, spent.count() / static_cast<double>(cycles));
}

template <typename Fn> void convert_sample(Fn iconv_fn)
{
    char in[sizeof sample];
    for (size_t i = 0; i < sizeof sample; i++)
        in[i] = sample[i];
    char out[16];
    char *ip = in, *op = out;
    size_t il = sizeof in, ol = sizeof out;
    iconv_fn(&ip, &il, &op, &ol);
    iconv_fn(nullptr, nullptr, &op, &ol);
}

struct glibc_cd {
    iconv_t cd;
    explicit operator bool() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

void glibc_cycles(const char *what, const char *tocode, long cycles, bool with_conversion)
{
    measure(
        what, cycles, [tocode] { return glibc_cd{iconv_open(tocode, "UCS-2BE")}; },
        [with_conversion](glibc_cd c) {
            if (with_conversion)
                convert_sample([c](char **i, size_t *il, char **o, size_t *ol) {
                    return iconv(c.cd, i, il, o, ol);
                });
        },
        [](glibc_cd c) { iconv_close(c.cd); });
}

void host_cycles(const char *what, long cycles, bool with_conversion)
{
    measure(
        what, cycles, [] { return icvh_open("BIG5-HKSCS2008", "UCS-2BE"); },
        [with_conversion](icvh_t cd) {
            if (with_conversion)
                convert_sample([cd](char **i, size_t *il, char **o, size_t *ol) {
                    return icvh_iconv(cd, i, il, o, ol);
                });
        },
        [](icvh_t cd) { icvh_close(cd); });
}

} // namespace

int main(int argc, char **argv)
{
    const long cycles = argc > 1 ? atol(argv[1]) : 20000;
    setenv("GCONV_PATH", ICV_GCONV_DIR, 1);
    // Keep one descriptor of each open, as a long-lived program would, so that
    // the figures show the cost of one more descriptor, not of a first load.
    const iconv_t keep_ours = iconv_open("BIG5-HKSCS2008", "UCS-2BE");
    const iconv_t keep_glibc = iconv_open("BIG5-HKSCS", "UCS-2BE");
    const icvh_t keep_host = icvh_open("BIG5-HKSCS2008", "UCS-2BE");
    printf("%ld cycles each\n", cycles);
    glibc_cycles("iconv_open+close, adapter", "BIG5-HKSCS2008", cycles, false);
    glibc_cycles("iconv_open+convert+close, adapter", "BIG5-HKSCS2008", cycles, true);
    glibc_cycles("iconv_open+close, glibc BIG5-HKSCS", "BIG5-HKSCS", cycles, false);
    glibc_cycles("iconv_open+convert+close, glibc BIG5-HKSCS", "BIG5-HKSCS", cycles, true);
    host_cycles("icvh_open+close", cycles, false);
    host_cycles("icvh_open+convert+close", cycles, true);
    icvh_close(keep_host);
    iconv_close(keep_glibc);
    iconv_close(keep_ours);
    // The same with nothing kept open: every cycle starts from no descriptor.
    glibc_cycles("iconv_open+convert+close, adapter, none kept", "BIG5-HKSCS2008", cycles, true);
    host_cycles("icvh_open+convert+close, none kept", cycles, true);
    return 0;
}
