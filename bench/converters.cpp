#include "converters.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <stdexcept>

namespace
{

void append(std::vector<uint8_t> *keep, const char *from, size_t n)
{
    if (keep != nullptr)
        keep->insert(keep->end(), from, from + n);
}

size_t call_glibc(void *cd, char **in, size_t *inleft, char **out, size_t *outleft)
{
    return iconv(static_cast<iconv_t>(cd), in, inleft, out, outleft);
}

} // namespace

conversion_result drive_iconv_style(iconv_style_fn fn, void *cd, const std::vector<uint8_t> &in,
                                    std::vector<char> &out_buffer, std::vector<uint8_t> *keep)
{
    conversion_result r;
    char *inp = reinterpret_cast<char *>(const_cast<uint8_t *>(in.data()));
    size_t inleft = in.size();
    for (;;) {
        char *out = out_buffer.data();
        size_t outleft = out_buffer.size();
        const size_t rc = fn(cd, &inp, &inleft, &out, &outleft);
        const int err = errno;
        append(keep, out_buffer.data(), out - out_buffer.data());
        r.bytes_out += out - out_buffer.data();
        if (rc != static_cast<size_t>(-1)) {
            r.non_identical += rc;
            break;
        }
        if (err != E2BIG) {
            r.error = std::string(std::strerror(err)) + " at input byte " +
                      std::to_string(in.size() - inleft);
            return r;
        }
    }
    char *out = out_buffer.data();
    size_t outleft = out_buffer.size();
    if (fn(cd, nullptr, nullptr, &out, &outleft) == static_cast<size_t>(-1)) {
        r.error = std::string("end of input: ") + std::strerror(errno);
        return r;
    }
    append(keep, out_buffer.data(), out - out_buffer.data());
    r.bytes_out += out - out_buffer.data();
    r.ok = true;
    return r;
}

void *open_glibc()
{
    iconv_t cd = iconv_open("BIG5-HKSCS", "UCS-2BE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("glibc iconv_open(BIG5-HKSCS, UCS-2BE): ") +
                                 std::strerror(errno));
    return cd;
}

void close_glibc(void *cd)
{
    iconv_close(static_cast<iconv_t>(cd));
}

iconv_style_fn glibc_iconv()
{
    return call_glibc;
}

icu_pair open_icu()
{
    icu_pair p;
    UErrorCode err = U_ZERO_ERROR;
    p.from = ucnv_open("UTF-16BE", &err);
    if (U_FAILURE(err))
        throw std::runtime_error(std::string("ICU ucnv_open(UTF-16BE): ") + u_errorName(err));
    // "big5-hkscs" is an ambiguous alias: ICU opens it with a warning status.
    err = U_ZERO_ERROR;
    p.to = ucnv_open(icu_target_name, &err);
    if (U_FAILURE(err)) {
        ucnv_close(p.from);
        throw std::runtime_error(std::string("ICU ucnv_open(big5-hkscs): ") + u_errorName(err));
    }
    return p;
}

void close_icu(icu_pair pair)
{
    ucnv_close(pair.to);
    ucnv_close(pair.from);
}

conversion_result drive_icu(icu_pair pair, const std::vector<uint8_t> &in,
                            std::vector<char> &out_buffer, std::vector<uint8_t> *keep)
{
    conversion_result r;
    UChar pivot[1024]; // ICU's own pivot chunk size for ucnv_convert
    UChar *pivot_source = pivot, *pivot_target = pivot;
    const char *src = reinterpret_cast<const char *>(in.data());
    const char *const src_end = src + in.size();
    UBool reset = true;
    for (;;) {
        char *out = out_buffer.data();
        UErrorCode err = U_ZERO_ERROR;
        ucnv_convertEx(pair.to, pair.from, &out, out_buffer.data() + out_buffer.size(), &src,
                       src_end, pivot, &pivot_source, &pivot_target, pivot + 1024, reset, true,
                       &err);
        reset = false;
        append(keep, out_buffer.data(), out - out_buffer.data());
        r.bytes_out += out - out_buffer.data();
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err)) {
            r.error = std::string("ICU: ") + u_errorName(err);
            return r;
        }
        break;
    }
    r.ok = true;
    return r;
}
