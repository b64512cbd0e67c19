/*
 * Sends one character at a time through three handles opened in the constructor and kept until the
 * destructor. forms() looks in the memo first and on a miss asks each converter, the two
 * iconv-style ones through convert_one and ICU directly. As the handles are reused from probe to
 * probe, convert_one has to leave its handle in the initial state.
 */
#include "char_probe.h"

#include <errno.h>
#include <iconv.h>

#include <stdexcept>

namespace
{

// One UCS-2BE character and the end of input through an iconv-style handle;
// nullopt when it fails or reports a replacement (a result other than 0).
std::optional<std::string> convert_one(iconv_style_fn fn, void *cd, char32_t cp)
{
    char in[2] = {static_cast<char>(cp >> 8), static_cast<char>(cp & 0xFF)};
    char out[64];
    char *inp = in, *outp = out;
    size_t inleft = 2, outleft = sizeof out;
    const size_t rc = fn(cd, &inp, &inleft, &outp, &outleft);
    // A converter may hold a character back until the end of input, so its bytes may appear only
    // with this call.
    const size_t flushed = fn(cd, nullptr, nullptr, &outp, &outleft);
    if (rc != 0 || flushed == static_cast<size_t>(-1) || inleft != 0) {
        fn(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return std::nullopt;
    }
    return std::string(out, outp);
}

} // namespace

// Only a reference to the module is kept, so the module must outlive the prober.
char_prober::char_prober(const loaded_module &module) : module_(module)
{
    ours_ = module_.open();
    if (ours_ == reinterpret_cast<void *>(-1))
        throw std::runtime_error("_icv_open failed");
    glibc_ = open_glibc(text_form::ucs2be, text_form::big5);
    UErrorCode err = U_ZERO_ERROR;
    icu_ = ucnv_open(names_of(text_form::big5).icu, &err);
    if (U_FAILURE(err))
        throw std::runtime_error(std::string("ICU ucnv_open(") + names_of(text_form::big5).icu +
                                 "): " + u_errorName(err));
    err = U_ZERO_ERROR;
    // Stop at an unmappable character instead of writing ICU's substitute.
    ucnv_setFromUCallBack(icu_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
}

char_prober::~char_prober()
{
    ucnv_close(icu_);
    close_glibc(glibc_);
    module_.close(ours_);
}

const char_forms &char_prober::forms(char32_t cp)
{
    // The entry exists before any conversion, so an excluded code point is remembered with its
    // three forms empty. References into an unordered_map survive rehashing: results handed out
    // earlier stay valid.
    auto [it, inserted] = memo_.try_emplace(cp);
    if (!inserted)
        return it->second;
    char_forms &f = it->second;
    if (cp == 0 || cp > 0xFFFD || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF)
        return f;
    f.ours = convert_one(module_.iconv, ours_, cp);
    f.glibc = convert_one(glibc_iconv(), glibc_, cp);
    UChar u = static_cast<UChar>(cp);
    char out[64];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(icu_, out, sizeof out, &u, 1, &err);
    if (U_SUCCESS(err))
        f.icu = std::string(out, n);
    return f;
}
