/*
 * Gives iconv-style functions and ICU one common interface: open_conversion picks the handle by
 * the setup's kind, run_conversion sends the input through the matching drive function, and
 * close_conversion releases the handle. Both drive functions reuse one output buffer, going round
 * again whenever it fills, and report through conversion_result instead of throwing; the open
 * functions throw. text_in_form uses the same path to make Big5 inputs.
 */
#include "converters.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <stdexcept>

namespace
{

// Timed runs pass a null keep, so they do not pay for copying the output.
void append(std::vector<uint8_t> *keep, const char *from, size_t n)
{
    if (keep != nullptr)
        keep->insert(keep->end(), from, from + n);
}

// Adapts iconv to the iconv_style_fn signature, with its handle as void *, so that one loop can
// drive glibc and our modules.
size_t call_glibc(void *cd, char **in, size_t *inleft, char **out, size_t *outleft)
{
    return iconv(static_cast<iconv_t>(cd), in, inleft, out, outleft);
}

} // namespace

// out_buffer needs room for at least one converted character, since every E2BIG leads to another
// call with the same buffer.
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
        // Saved at once, because append may allocate and so change errno.
        const int err = errno;
        // Done before rc is looked at: a call that stops with E2BIG has still filled the buffer
        // with valid output.
        append(keep, out_buffer.data(), out - out_buffer.data());
        r.bytes_out += out - out_buffer.data();
        if (rc != static_cast<size_t>(-1)) {
            r.non_identical += rc;
            break;
        }
        // On E2BIG the call has already moved inp and inleft past what it converted, so the next
        // round resumes there. An output of 100,000 bytes through a 32,768-byte buffer takes at
        // least four calls, as three hold only 98,304.
        if (err != E2BIG) {
            r.error = std::string(std::strerror(err)) + " at input byte " +
                      std::to_string(in.size() - inleft);
            return r;
        }
    }
    char *out = out_buffer.data();
    size_t outleft = out_buffer.size();
    // The end-of-input call writes whatever the converter still holds back, here with the whole
    // buffer free again; without it the last bytes of the output could be lost.
    if (fn(cd, nullptr, nullptr, &out, &outleft) == static_cast<size_t>(-1)) {
        r.error = std::string("end of input: ") + std::strerror(errno);
        return r;
    }
    append(keep, out_buffer.data(), out - out_buffer.data());
    r.bytes_out += out - out_buffer.data();
    r.ok = true;
    return r;
}

void *open_glibc(text_form from, text_form to)
{
    // iconv_open takes the target first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(names_of(to).glibc, names_of(from).glibc);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("glibc iconv_open(") + names_of(to).glibc + ", " +
                                 names_of(from).glibc + "): " + std::strerror(errno));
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

icu_pair open_icu(text_form from, text_form to)
{
    icu_pair p;
    UErrorCode err = U_ZERO_ERROR;
    p.from = ucnv_open(names_of(from).icu, &err);
    if (U_FAILURE(err))
        throw std::runtime_error(std::string("ICU ucnv_open(") + names_of(from).icu +
                                 "): " + u_errorName(err));
    err = U_ZERO_ERROR;
    p.to = ucnv_open(names_of(to).icu, &err);
    if (U_FAILURE(err)) {
        // The caller gets no pair to close when this throws, so the first converter is released
        // here.
        ucnv_close(p.from);
        throw std::runtime_error(std::string("ICU ucnv_open(") + names_of(to).icu +
                                 "): " + u_errorName(err));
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
    // Both pointers live outside the loop: after an overflow the pivot can hold UTF-16 units
    // already read from the input but not yet written, and the next call continues from them.
    UChar *pivot_source = pivot, *pivot_target = pivot;
    const char *src = reinterpret_cast<const char *>(in.data());
    const char *const src_end = src + in.size();
    // True for the first call only. A reset on a later one would discard the pivot's contents and
    // the converters' state in mid-text.
    UBool reset = true;
    for (;;) {
        char *out = out_buffer.data();
        // Cleared each round, since ICU functions return at once when handed a failure code.
        UErrorCode err = U_ZERO_ERROR;
        // The last true is the flush argument: src_end is the real end of the input, so no
        // separate end-of-input call follows. ICU returns no count of replacements, which leaves
        // non_identical at 0.
        ucnv_convertEx(pair.to, pair.from, &out, out_buffer.data() + out_buffer.size(), &src,
                       src_end, pivot, &pivot_source, &pivot_target, pivot + 1024, reset, true,
                       &err);
        reset = false;
        append(keep, out_buffer.data(), out - out_buffer.data());
        r.bytes_out += out - out_buffer.data();
        // Tested before U_FAILURE, which also holds for this code although it only means that the
        // buffer is full.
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

const char *converter_name(converter c)
{
    return c == converter::ours       ? "ours"
           : c == converter::ours_ref ? "ours_ref"
           : c == converter::glibc    ? "glibc"
                                      : "icu";
}

open_converter open_conversion(const converter_setup &s)
{
    open_converter c;
    // Only the address is stored, and running and closing read it again: the setup must outlive
    // the handle.
    c.setup = &s;
    switch (s.kind) {
    case converter::glibc:
        c.cd = open_glibc(s.from, s.to);
        break;
    case converter::icu:
        c.icu = open_icu(s.from, s.to);
        break;
    // ours and ours_ref differ only in the module they point to, which must be set for both.
    default:
        c.cd = s.module->open();
        if (c.cd == reinterpret_cast<void *>(-1))
            throw std::runtime_error("_icv_open failed");
    }
    return c;
}

conversion_result run_conversion(open_converter &c, const std::vector<uint8_t> &in,
                                 std::vector<char> &out_buffer, std::vector<uint8_t> *keep)
{
    switch (c.setup->kind) {
    case converter::glibc:
        return drive_iconv_style(glibc_iconv(), c.cd, in, out_buffer, keep);
    case converter::icu:
        return drive_icu(c.icu, in, out_buffer, keep);
    default:
        return drive_iconv_style(c.setup->module->iconv, c.cd, in, out_buffer, keep);
    }
}

void close_conversion(open_converter &c)
{
    switch (c.setup->kind) {
    case converter::glibc:
        close_glibc(c.cd);
        break;
    case converter::icu:
        close_icu(c.icu);
        break;
    default:
        c.setup->module->close(c.cd);
    }
}

conversion_result convert_whole(const converter_setup &s, const std::vector<uint8_t> &in,
                                size_t out_buffer, std::vector<uint8_t> *keep)
{
    std::vector<char> buffer(out_buffer);
    open_converter c = open_conversion(s);
    conversion_result r = run_conversion(c, in, buffer, keep);
    // Reached after a failed conversion too, as failures come back in r.
    close_conversion(c);
    return r;
}

std::vector<uint8_t> text_in_form(text_form f, const std::u32string &text,
                                  const loaded_module &ucs2be)
{
    if (f != text_form::big5)
        return encode_unicode(f, text);
    const converter_setup encoder{converter::ours, &ucs2be, text_form::ucs2be, text_form::big5};
    std::vector<uint8_t> bytes;
    const conversion_result r =
        convert_whole(encoder, encode_unicode(text_form::ucs2be, text), 32768, &bytes);
    // A replacement would make the Big5 input a different text from its Unicode forms, so it is
    // refused like an error.
    if (!r.ok || r.non_identical != 0)
        throw std::runtime_error("encoding as Big5: " +
                                 (r.ok ? std::string("replacements written") : r.error));
    return bytes;
}
