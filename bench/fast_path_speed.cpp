// Measures the fast paths of the modules between the Unicode forms and
// Big5-HKSCS:2008: ns per character of each module, of the same module
// without its fast path, of glibc's iconv(3) and of ICU, on the same inputs in
// one run (best of 5 whole-input conversions), and the ratios. Not a test.
//
//   fast_path_speed [module folder] [reference module folder] [module] [input]
//
// The last two, when given, measure only that module's fast path on that
// input (real, zipf or ascii), many times over, for a profiler.
//
// Inputs: the translations of the zh_TW/zh_HK message catalogues (real
// text), Zipf-distributed mapped CJK characters, and ASCII.
#include <dlfcn.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/mo_catalog.h"
#include "encodings/encoding_common.h"
#include "icv/big5hkscs2008.h"
#include "icv/generic_iconv.h"

namespace
{

using clock_type = std::chrono::steady_clock;
using bytes = std::string;

// Code points below 0x80 count as mapped without a search. The rest are looked up in the table,
// and the number passed is its last index, 18469, not its 18470 entries.
bool has_big5(uint32_t cp)
{
    return cp < 0x80 || find_code_pair(unicode_big5hk2008_tab, 18469, cp) != nullptr;
}

// Appends one code point: the lead byte takes the top bits and each further byte the next six.
// U+4E2D, for example, gives 0xE0|4, 0x80|0x38, 0x80|0x2D, that is E4 B8 AD.
void put_utf8(bytes &s, uint32_t cp)
{
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6), s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12), s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18), s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F)), s += (char)(0x80 | (cp & 0x3F));
    }
}

struct input {
    const char *name;
    std::vector<uint32_t> cps; // mapped characters only, so that no converter stops
};

std::vector<input> make_inputs()
{
    catalogue_texts texts = read_catalogues(
        {"/usr/share/locale/zh_TW/LC_MESSAGES", "/usr/share/locale/zh_HK/LC_MESSAGES"});
    input real{"real", {}}, ascii{"ascii", {}}, zipf{"zipf", {}};
    for (const auto &t : texts.translations) {
        // U+00CA and U+00EA are dropped although they are mapped: in Big5-HKSCS they can form one
        // code with a following combining mark, so a converter may have to hold them back.
        for (char32_t c : t)
            if (c != 0 && c != 0xCA && c != 0xEA && has_big5(c))
                real.cps.push_back(c);
        // One newline ends each translation, and it counts as a character in the ns/char figure.
        real.cps.push_back('\n');
    }
    for (const auto &o : texts.originals) {
        // The cast matters where char is signed: a byte such as 0xE4 would be negative and pass
        // the test against 0x80. An empty original passes too and adds just its newline.
        if (std::all_of(o.begin(), o.end(),
                        [](char c) { return c != 0 && (unsigned char)c < 0x80; })) {
            ascii.cps.insert(ascii.cps.end(), o.begin(), o.end());
            ascii.cps.push_back('\n');
        }
    }
    std::vector<uint32_t> cjk;
    for (uint32_t cp = 0x4E00; cp <= 0x9FFF; cp++)
        if (has_big5(cp))
            cjk.push_back(cp);
    // The fixed seed makes each run of the same build draw the same text. The shuffle keeps the
    // frequency rank from following code point order.
    std::mt19937 rng(1);
    std::shuffle(cjk.begin(), cjk.end(), rng);
    std::vector<double> weights;
    // The weight is one over the rank: 1 for the first character, 0.5 for the second, 0.33 for the
    // third.
    for (size_t i = 0; i < cjk.size(); i++)
        weights.push_back(1.0 / (double)(i + 1));
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    for (int i = 0; i < 1000000; i++)
        zipf.cps.push_back(cjk[pick(rng)]);
    return {real, zipf, ascii};
}

// A converter: a function converting a whole input to an output buffer.
struct converter {
    std::string name;
    void *cd = nullptr;
    size_t (*fn)(void *, char **, size_t *, char **, size_t *) = nullptr; // iconv style
    // A non-null icu_from makes run_once take the ICU path; otherwise fn is called with cd.
    UConverter *icu_from = nullptr, *icu_to = nullptr;
};

// Returns the number of bytes written to out. A converter that fails is reported on stderr, and
// the count then covers just what it wrote before stopping. The caller sizes out, which is not
// grown here.
size_t run_once(converter &c, const bytes &in, std::vector<char> &out)
{
    if (c.icu_from) {
        UErrorCode err = U_ZERO_ERROR;
        const char *src = in.data();
        char *dst = out.data();
        // ICU converts through UTF-16 in this small buffer. Both pivot pointers start at its
        // beginning, which marks it as empty.
        UChar pivot[1024], *ps = pivot, *pt = pivot;
        // The two true arguments are reset and flush: the first clears what an earlier run left in
        // the converters, the second says that the source ends here.
        ucnv_convertEx(c.icu_to, c.icu_from, &dst, out.data() + out.size(), &src,
                       in.data() + in.size(), pivot, &ps, &pt, pivot + 1024, true, true, &err);
        if (U_FAILURE(err))
            std::fprintf(stderr, "%s: %s\n", c.name.c_str(), u_errorName(err));
        return (size_t)(dst - out.data());
    }
    char *ip = (char *)in.data(), *op = out.data();
    size_t il = in.size(), ol = out.size();
    // A call may succeed with input left over, so the loop goes on from the advanced pointers.
    // Each successful call has to consume something, or the loop would not end.
    while (il > 0) {
        if (c.fn(c.cd, &ip, &il, &op, &ol) == (size_t)-1) {
            std::fprintf(stderr, "%s: stopped, %s\n", c.name.c_str(), std::strerror(errno));
            break;
        }
    }
    // A call without input writes what the converter still holds back and returns it to its
    // initial state, so the same descriptor can serve the next run.
    c.fn(c.cd, nullptr, nullptr, &op, &ol);
    return (size_t)(op - out.data());
}

// Takes the fastest of five runs, since interruptions can only add time. The divisor is the number
// of code points, not bytes, so figures for different forms compare: 2,000,000 ns for 1,000,000
// characters is 2.00.
double best_ns(converter &c, const bytes &in, size_t chars, std::vector<char> &out)
{
    double best = 1e300;
    for (int i = 0; i < 5; i++) {
        auto t0 = clock_type::now();
        run_once(c, in, out);
        double ns = std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
        best = std::min(best, ns / (double)chars);
    }
    return best;
}

converter open_module(const std::string &dir, const std::string &name, const char *label)
{
    converter c;
    c.name = std::string(label) + " " + name;
    // RTLD_NOW resolves the symbols here rather than inside a timed run. RTLD_LOCAL keeps the
    // equally named entry points of the modules apart, and dlsym on the handle picks the right
    // ones.
    void *h = dlopen((dir + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    auto open = (void *(*)())dlsym(h, "_icv_open");
    c.fn = (size_t(*)(void *, char **, size_t *, char **, size_t *))dlsym(h, "_icv_iconv");
    c.cd = open();
    return c;
}

size_t glibc_call(void *cd, char **ip, size_t *il, char **op, size_t *ol)
{
    return iconv((iconv_t)cd, ip, il, op, ol);
}

converter open_glibc(const char *to, const char *from)
{
    converter c;
    c.name = std::string("glibc ") + from + ">" + to;
    c.cd = (void *)iconv_open(to, from);
    c.fn = glibc_call;
    return c;
}

// One error code serves both opens: ICU functions return at once when it already holds a failure,
// so a single test afterwards covers both.
converter open_icu(const char *to, const char *from)
{
    converter c;
    c.name = std::string("ICU ") + from + ">" + to;
    UErrorCode err = U_ZERO_ERROR;
    c.icu_from = ucnv_open(from, &err);
    c.icu_to = ucnv_open(to, &err);
    if (U_FAILURE(err)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(err));
        std::exit(1);
    }
    return c;
}

// The input in a form, converted by the reference module from UTF-8.
bytes convert_with(converter &c, const bytes &in)
{
    std::vector<char> out(in.size() * 4 + 64);
    // The order in which the two arguments are evaluated does not matter, because run_once writes
    // into the buffer without resizing it.
    return bytes(out.data(), run_once(c, in, out));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ICV_SPEED_MODULE_DIR;
    const std::string ref_dir = argc > 2 ? argv[2] : ICV_SPEED_REFERENCE_DIR;
    const std::vector<input> inputs = make_inputs();
    struct direction {
        const char *module, *glibc_from, *glibc_to, *icu_from, *icu_to;
    };
    const direction directions[] = {
        {"UTF-8%BIG5-HKSCS2008", "UTF-8", "BIG5-HKSCS", "utf-8", "big5-hkscs"},
        {"UTF-16LE%BIG5-HKSCS2008", "UTF-16LE", "BIG5-HKSCS", "utf-16le", "big5-hkscs"},
        {"BIG5-HKSCS2008%UTF-8", "BIG5-HKSCS", "UTF-8", "big5-hkscs", "utf-8"},
        {"BIG5-HKSCS2008%UTF-16LE", "BIG5-HKSCS", "UTF-16LE", "big5-hkscs", "utf-16le"},
    };
    std::printf("%-26s %-6s %9s %9s %9s %9s %8s %8s\n", "module", "input", "ns/char", "general",
                "glibc", "ICU", "x glibc", "x ICU");
    const char *only_module = argc > 3 ? argv[3] : nullptr;
    const char *only_input = argc > 4 ? argv[4] : nullptr;
    for (const direction &d : directions) {
        if (only_module && std::strcmp(only_module, d.module) != 0)
            continue;
        converter fast = open_module(dir, d.module, "fast");
        converter ref = open_module(ref_dir, d.module, "general");
        converter glibc = open_glibc(d.glibc_to, d.glibc_from);
        converter icu = open_icu(d.icu_to, d.icu_from);
        const bool decoding = std::strncmp(d.module, "BIG5", 4) == 0;
        // The part before the percent sign is the source form: UTF-16LE for
        // UTF-16LE%BIG5-HKSCS2008.
        const std::string module = d.module, form = module.substr(0, module.find('%'));
        converter to_big5 = open_module(ref_dir, "UTF-8%BIG5-HKSCS2008", "input");
        // When decoding, the source form is Big5 itself and this converter is not used for the
        // text. UTF-8 is then named so that a real module opens, as open_module exits on failure.
        converter to_form =
            open_module(ref_dir, "BIG5-HKSCS2008%" + (decoding ? "UTF-8" : form), "input");
        for (const input &in : inputs) {
            bytes utf8;
            for (uint32_t cp : in.cps)
                put_utf8(utf8, cp);
            const bytes big5 = convert_with(to_big5, utf8);
            // UTF-16LE text is made in two steps, UTF-8 to Big5 and Big5 to UTF-16LE, all before
            // any timing.
            const bytes text = decoding          ? big5
                               : form == "UTF-8" ? utf8
                                                 : convert_with(to_form, big5);
            std::vector<char> out(text.size() * 4 + 64);
            const size_t chars = in.cps.size();
            // In profiler mode the input is converted 200 times without timing, and no result row
            // is printed.
            if (only_input) {
                if (std::strcmp(only_input, in.name) == 0)
                    for (int i = 0; i < 200; i++)
                        run_once(fast, text, out);
                continue;
            }
            double f = best_ns(fast, text, chars, out), r = best_ns(ref, text, chars, out);
            double g = best_ns(glibc, text, chars, out), u = best_ns(icu, text, chars, out);
            // The ratios divide the peer's time by the fast path's, so above 1 the fast path wins:
            // 6.00 against 2.00 prints 3.00.
            std::printf("%-26s %-6s %9.2f %9.2f %9.2f %9.2f %8.2f %8.2f\n", d.module, in.name, f, r,
                        g, u, g / f, u / f);
        }
    }
    return 0;
}
